#include "spectrum/Fft.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <list>
#include <mutex>
#include <numbers>
#include <stdexcept>

namespace {

// One complex value (V1) or two neighbouring ones (V2) in a register, re/im interleaved as in
// memory. The compiler's generic vectors let one set of butterflies compile to SSE2 in plain
// functions and to AVX2/FMA inside the functions marked FFT_AVX2, chosen when a plan is made.
using V1 = double __attribute__((vector_size(16)));
using V2 = double __attribute__((vector_size(32)));
using M1 = int64_t __attribute__((vector_size(16)));
using M2 = int64_t __attribute__((vector_size(32)));

// The V2 helpers only ever run inlined into FFT_AVX2 functions, so the warning about passing
// 32-byte vectors without AVX concerns calls that never happen.
#pragma GCC diagnostic ignored "-Wpsabi"

#define FFT_INLINE inline __attribute__((always_inline))
#define FFT_AVX2 __attribute__((target("avx2,fma")))

constexpr int64_t kSign = INT64_MIN;

template <class V> struct Lanes;
template <> struct Lanes<V1> {
    static constexpr int count = 1;
    static constexpr M1 imSign{0, kSign};
    static constexpr M1 reSign{kSign, 0};
};
template <> struct Lanes<V2> {
    static constexpr int count = 2;
    static constexpr M2 imSign{0, kSign, 0, kSign};
    static constexpr M2 reSign{kSign, 0, kSign, 0};
};

template <class V> FFT_INLINE V load(const void* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class V> FFT_INLINE void store(void* p, const V& v) {
    std::memcpy(p, &v, sizeof v);
}

FFT_INLINE V1 swapReIm(const V1& v) {
    return __builtin_shufflevector(v, v, 1, 0);
}
FFT_INLINE V2 swapReIm(const V2& v) {
    return __builtin_shufflevector(v, v, 1, 0, 3, 2);
}

template <class V, class M> FFT_INLINE V flipSigns(const V& v, const M& mask) {
    return (V)((M)v ^ mask);
}
// v * -i = (im, -re); v * i = (-im, re)
template <class V> FFT_INLINE V mulNegI(const V& v) {
    return flipSigns(swapReIm(v), Lanes<V>::imSign);
}
template <class V> FFT_INLINE V conj(const V& v) {
    return flipSigns(v, Lanes<V>::imSign);
}

// Twiddles are stored ready for this product: rr = (wr, wr), ii = (-wi, wi), so a * w costs
// two multiplies, one add and one swap.
template <class V> FFT_INLINE V mulTw(const V& a, const V& rr, const V& ii) {
    return a * rr + swapReIm(a) * ii;
}

// A V2 whose halves belong to different places.
FFT_INLINE void storeSplit(TComplex* lo, TComplex* hi, const V2& v) {
    store(lo, V1(__builtin_shufflevector(v, v, 0, 1)));
    store(hi, V1(__builtin_shufflevector(v, v, 2, 3)));
}

// e^(-2 pi i num / den), in long double so tables are correctly rounded to double.
TComplex Root(int64_t num, int64_t den) {
    num %= den;
    if (num < 0) num += den;
    const long double angle = -2.0L * std::numbers::pi_v<long double> * num / den;
    return {double(std::cos(angle)), double(std::sin(angle))};
}

constexpr uintptr_t kPage = 4096;
constexpr uintptr_t kScratchGap = 1024; // bytes past a page multiple from the data; measured

// Primes up to this go through the direct odd-prime butterfly, O(p^2) per butterfly; larger
// ones through a convolution of length p - 1, which wins from about here on.
constexpr int kMaxDirectPrime = 47;

} // namespace

struct FftStage;
using FftStageFn = void (*)(const FftStage&, const TComplex* x, TComplex* y, TComplex* scratch);

// One pass of the self-sorting (Stockham) transform: m * s butterflies of `radix` legs. Leg j
// of butterfly (p, q) reads x[q + s * (p + j * m)]; output k, multiplied by w_n^(p k) with
// n = radix * m, goes to y[q + s * (radix * p + k)].
struct FftStage {
    int radix = 0;
    int m = 0;
    int s = 0;
    FftStageFn run = nullptr;
    // p-major, k = 1 .. radix - 1: (wr, wr, -wi, wi) per twiddle, or as wide as a V2 when
    // AVX2 does two butterflies at once: the same twiddle twice, or on a first pass those of
    // p and p + 1 side by side: (wr, wr, wr', wr', -wi, wi, -wi', wi').
    std::vector<double> twiddles;
    // Odd primes: cos and sin of 2 pi t / radix, t = 0 .. radix - 1.
    std::vector<double> cosines, sines;
    // Large primes: the convolution's plan, the input and output orders (powers of a
    // primitive root and of its inverse) and the transformed kernel, stored like twiddles.
    std::shared_ptr<const FftPlan> convolution;
    std::vector<int> gather, scatter;
    std::vector<double> kernel;
};

class FftPlan {
public:
    int n = 0;
    std::vector<int> factors;
    std::vector<FftStage> stages;
    std::size_t scratch = 0;
};

namespace {

// ---- butterflies: legs in, outputs in natural order out, in place -------------------------

template <class V> FFT_INLINE void Dft4(V& c0, V& c1, V& c2, V& c3) {
    const V t0 = c0 + c2, t1 = c0 - c2, t2 = c1 + c3, t3 = mulNegI(c1 - c3);
    c0 = t0 + t2;
    c1 = t1 + t3;
    c2 = t0 - t2;
    c3 = t1 - t3;
}

constexpr double kC5a = 0.30901699437494742410;  // cos(2 pi / 5)
constexpr double kC5b = -0.80901699437494742410; // cos(4 pi / 5)
constexpr double kS5a = 0.95105651629515357212;  // sin(2 pi / 5)
constexpr double kS5b = 0.58778525229247312917;  // sin(4 pi / 5)
constexpr double kS3 = 0.86602540378443864676;   // sin(2 pi / 3)
constexpr double kH = 0.70710678118654752440;    // sqrt(1/2)

template <class V> FFT_INLINE void Dft5(V& a0, V& a1, V& a2, V& a3, V& a4) {
    const V t1 = a1 + a4, t2 = a2 + a3, t3 = a1 - a4, t4 = a2 - a3;
    const V r1 = a0 + t1 * kC5a + t2 * kC5b;
    const V r2 = a0 + t1 * kC5b + t2 * kC5a;
    const V i1 = mulNegI(t3 * kS5a + t4 * kS5b);
    const V i2 = mulNegI(t3 * kS5b - t4 * kS5a);
    a0 += t1 + t2;
    a1 = r1 + i1;
    a4 = r1 - i1;
    a2 = r2 + i2;
    a3 = r2 - i2;
}

struct Radix2 {
    static constexpr int R = 2;
    template <class V> FFT_INLINE static void run(V* a, const FftStage&) {
        const V d = a[0] - a[1];
        a[0] += a[1];
        a[1] = d;
    }
};

struct Radix3 {
    static constexpr int R = 3;
    template <class V> FFT_INLINE static void run(V* a, const FftStage&) {
        const V t1 = a[1] + a[2];
        const V t2 = a[0] - t1 * 0.5;
        const V t3 = mulNegI(a[1] - a[2]) * kS3;
        a[0] += t1;
        a[1] = t2 + t3;
        a[2] = t2 - t3;
    }
};

struct Radix4 {
    static constexpr int R = 4;
    template <class V> FFT_INLINE static void run(V* a, const FftStage&) {
        Dft4(a[0], a[1], a[2], a[3]);
    }
};

struct Radix5 {
    static constexpr int R = 5;
    template <class V> FFT_INLINE static void run(V* a, const FftStage&) {
        Dft5(a[0], a[1], a[2], a[3], a[4]);
    }
};

// Halves first, then two 4-point transforms on the sums and on the differences turned by
// w8^j; the turns by w8 are adds and a scale, no general multiplies.
struct Radix8 {
    static constexpr int R = 8;
    template <class V> FFT_INLINE static void run(V* a, const FftStage&) {
        V u0 = a[0] + a[4], u1 = a[1] + a[5], u2 = a[2] + a[6], u3 = a[3] + a[7];
        V v0 = a[0] - a[4], v1 = a[1] - a[5], v2 = a[2] - a[6], v3 = a[3] - a[7];
        v1 = (v1 + mulNegI(v1)) * kH;
        v2 = mulNegI(v2);
        v3 = (mulNegI(v3) - v3) * kH;
        Dft4(u0, u1, u2, u3);
        Dft4(v0, v1, v2, v3);
        a[0] = u0, a[2] = u1, a[4] = u2, a[6] = u3;
        a[1] = v0, a[3] = v1, a[5] = v2, a[7] = v3;
    }
};

constexpr double kC16 = 0.92387953251128675613; // cos(pi / 8)
constexpr double kS16 = 0.38268343236508977173; // sin(pi / 8)

// a * (wr + i wi) for a constant twiddle.
template <class V> FFT_INLINE V mulConst(const V& a, double wr, double wi) {
    return a * wr + swapReIm(a) * flipSigns(V{} + wi, Lanes<V>::reSign);
}

// 4 x 4: 4-point transforms down the columns (legs n2, n2 + 4, n2 + 8, n2 + 12), the turns by
// w16^(n2 k1), 4-point transforms along the rows; output k1 + 4 k2 then sits at 4 k1 + k2.
struct Radix16 {
    static constexpr int R = 16;
    template <class V> FFT_INLINE static void run(V* a, const FftStage&) {
        for (int j = 0; j < 4; ++j)
            Dft4(a[j], a[j + 4], a[j + 8], a[j + 12]);
        a[5] = mulConst(a[5], kC16, -kS16);    // w^1
        a[6] = (a[6] + mulNegI(a[6])) * kH;    // w^2
        a[7] = mulConst(a[7], kS16, -kC16);    // w^3
        a[9] = (a[9] + mulNegI(a[9])) * kH;    // w^2
        a[10] = mulNegI(a[10]);                // w^4
        a[11] = (mulNegI(a[11]) - a[11]) * kH; // w^6
        a[13] = mulConst(a[13], kS16, -kC16);  // w^3
        a[14] = (mulNegI(a[14]) - a[14]) * kH; // w^6
        a[15] = mulConst(a[15], -kC16, kS16);  // w^9
        V t[16];
        for (int k1 = 0; k1 < 4; ++k1) {
            V* row = a + 4 * k1;
            Dft4(row[0], row[1], row[2], row[3]);
            for (int k2 = 0; k2 < 4; ++k2)
                t[k1 + 4 * k2] = row[k2];
        }
        for (int k = 0; k < 16; ++k)
            a[k] = t[k];
    }
};

// 2 x 5 with coprime index maps (Good-Thomas), so no twiddles between the two.
struct Radix10 {
    static constexpr int R = 10;
    template <class V> FFT_INLINE static void run(V* a, const FftStage&) {
        V u0 = a[0] + a[5], u1 = a[2] + a[7], u2 = a[4] + a[9], u3 = a[6] + a[1], u4 = a[8] + a[3];
        V v0 = a[0] - a[5], v1 = a[2] - a[7], v2 = a[4] - a[9], v3 = a[6] - a[1], v4 = a[8] - a[3];
        Dft5(u0, u1, u2, u3, u4);
        Dft5(v0, v1, v2, v3, v4);
        a[0] = u0, a[6] = u1, a[2] = u2, a[8] = u3, a[4] = u4;
        a[5] = v0, a[1] = v1, a[7] = v2, a[3] = v3, a[9] = v4;
    }
};

// Any odd prime: legs j and p - j pair up, so each output pair k, p - k costs (p - 1) / 2
// real-times-complex products for each of its real and imaginary parts. P = 0: the prime is
// the stage's radix, known at run time.
template <int P> struct RadixOdd {
    static constexpr int R = P;
    template <class V> FFT_INLINE static void run(V* a, const FftStage& st) {
        const int r = P ? P : st.radix;
        const int h = (r - 1) / 2;
        const double* cs = st.cosines.data();
        const double* sn = st.sines.data();
        V t[(P ? P : kMaxDirectPrime) / 2], d[(P ? P : kMaxDirectPrime) / 2];
        const V a0 = a[0];
        V sum = a0;
#pragma GCC unroll 16
        for (int j = 1; j <= h; ++j) {
            t[j - 1] = a[j] + a[r - j];
            d[j - 1] = a[j] - a[r - j];
            sum += t[j - 1];
        }
        a[0] = sum;
#pragma GCC unroll 16
        for (int k = 1; k <= h; ++k) {
            V re = a0, im{};
            int at = 0;
#pragma GCC unroll 16
            for (int j = 1; j <= h; ++j) {
                at += k;
                if (at >= r) at -= r;
                re += t[j - 1] * cs[at];
                im += d[j - 1] * sn[at];
            }
            const V turned = mulNegI(im);
            a[k] = re + turned;
            a[r - k] = re - turned;
        }
    }
};

// ---- passes ---------------------------------------------------------------------------------

template <class K> constexpr int kLegs = K::R ? K::R : kMaxDirectPrime;

template <class V> FFT_INLINE void LoadLegs(V* a, const TComplex* x, int r, std::ptrdiff_t stride) {
    a[0] = load<V>(x); // apart, so the compiler sees it is always set (r >= 2)
    for (int j = 1; j < r; ++j)
        a[j] = load<V>(x + j * stride);
}

// Butterflies one (V1) or two neighbouring q (V2, s even) at a time; p = 0 needs no twiddles
// and is the whole of a last pass.
template <class K, class V>
FFT_INLINE void PassAlongQ(const FftStage& st, const TComplex* x, TComplex* y) {
    constexpr int L = Lanes<V>::count;
    const int r = K::R ? K::R : st.radix;
    const int m = st.m, s = st.s;
    const std::ptrdiff_t legs = std::ptrdiff_t(s) * m;
    V a[kLegs<K>];
    for (int q = 0; q < s; q += L) {
        LoadLegs(a, x + q, r, legs);
        K::run(a, st);
        for (int k = 0; k < r; ++k)
            store(y + q + std::ptrdiff_t(k) * s, a[k]);
    }
    for (int p = 1; p < m; ++p) {
        const double* tw = st.twiddles.data() + std::size_t(p) * (r - 1) * 4 * L;
        const TComplex* xp = x + std::ptrdiff_t(s) * p;
        TComplex* yp = y + std::ptrdiff_t(s) * r * p;
        // Loaded once for all q: the compiler cannot tell the stores don't overwrite them.
        V rr[kLegs<K>], ii[kLegs<K>];
        for (int k = 1; k < r; ++k) {
            rr[k] = load<V>(tw + (k - 1) * 4 * L);
            ii[k] = load<V>(tw + (k - 1) * 4 * L + 2 * L);
        }
        for (int q = 0; q < s; q += L) {
            LoadLegs(a, xp + q, r, legs);
            K::run(a, st);
            store(yp + q, a[0]);
            for (int k = 1; k < r; ++k)
                store(yp + q + std::ptrdiff_t(k) * s, mulTw(a[k], rr[k], ii[k]));
        }
    }
}

// A first pass (s = 1) on AVX2: the two lanes are butterflies p and p + 1, whose legs are
// neighbours in memory; their outputs land `radix` apart.
template <class K> FFT_INLINE void PassAlongP(const FftStage& st, const TComplex* x, TComplex* y) {
    const int r = K::R ? K::R : st.radix;
    const int m = st.m;
    const double* tw = st.twiddles.data();
    int p = 0;
    for (; p + 2 <= m; p += 2, tw += (r - 1) * 8) {
        V2 a[kLegs<K>];
        LoadLegs(a, x + p, r, m);
        K::run(a, st);
        for (int k = 1; k < r; ++k) {
            const double* t = tw + (k - 1) * 8;
            a[k] = mulTw(a[k], load<V2>(t), load<V2>(t + 4));
        }
        TComplex* yp = y + std::ptrdiff_t(r) * p;
        if constexpr (K::R && K::R % 2 == 0) {
            // Outputs k, k + 1 of each butterfly are neighbours: regroup, then full-width stores.
            for (int k = 0; k < r; k += 2) {
                store(yp + k, V2(__builtin_shufflevector(a[k], a[k + 1], 0, 1, 4, 5)));
                store(yp + r + k, V2(__builtin_shufflevector(a[k], a[k + 1], 2, 3, 6, 7)));
            }
        } else {
            for (int k = 0; k < r; ++k)
                storeSplit(yp + k, yp + r + k, a[k]);
        }
    }
    if (p < m) { // odd m: the last butterfly alone, with the low halves of its twiddle pairs
        V1 b[kLegs<K>];
        LoadLegs(b, x + p, r, m);
        K::run(b, st);
        TComplex* yp = y + std::ptrdiff_t(r) * p;
        store(yp, b[0]);
        for (int k = 1; k < r; ++k) {
            const double* t = tw + (k - 1) * 8;
            store(yp + k, p ? mulTw(b[k], load<V1>(t), load<V1>(t + 4)) : b[k]);
        }
    }
}

template <class K> void PassPlain(const FftStage& st, const TComplex* x, TComplex* y, TComplex*) {
    PassAlongQ<K, V1>(st, x, y);
}
template <class K>
FFT_AVX2 void PassAvxSingle(const FftStage& st, const TComplex* x, TComplex* y, TComplex*) {
    PassAlongQ<K, V1>(st, x, y);
}
template <class K>
FFT_AVX2 void PassAvxPairsQ(const FftStage& st, const TComplex* x, TComplex* y, TComplex*) {
    PassAlongQ<K, V2>(st, x, y);
}
template <class K>
FFT_AVX2 void PassAvxPairsP(const FftStage& st, const TComplex* x, TComplex* y, TComplex*) {
    PassAlongP<K>(st, x, y);
}

// Large primes (Rader): with g a primitive root, X[g^-q] - x[0] = sum over t of
// x[g^t] * w^(g^(t - q)), a cyclic convolution of length p - 1, done with two transforms of
// that length (the inverse one as a forward transform of the conjugate).
void PassRader(const FftStage& st, const TComplex* x, TComplex* y, TComplex* scratch) {
    const int r = st.radix, c = r - 1;
    const int m = st.m, s = st.s;
    const std::ptrdiff_t legs = std::ptrdiff_t(s) * m;
    const FftPlan& conv = *st.convolution;
    TComplex* buf = scratch;
    TComplex* inner = scratch + c;
    for (int p = 0; p < m; ++p) {
        const double* tw = st.twiddles.data() + std::size_t(p) * (r - 1) * 4;
        for (int q = 0; q < s; ++q) {
            const TComplex* xp = x + q + std::ptrdiff_t(s) * p;
            const V1 a0 = load<V1>(xp);
            for (int t = 0; t < c; ++t)
                buf[t] = xp[st.gather[t] * legs];
            Fft(conv, buf, inner);
            const V1 sum = a0 + load<V1>(buf);
            for (int t = 0; t < c; ++t) {
                const double* kt = st.kernel.data() + std::size_t(t) * 4;
                store(buf + t, conj(mulTw(load<V1>(buf + t), load<V1>(kt), load<V1>(kt + 2))));
            }
            Fft(conv, buf, inner);
            TComplex* yp = y + q + std::ptrdiff_t(s) * r * p;
            store(yp, sum);
            for (int t = 0; t < c; ++t) {
                const int k = st.scatter[t];
                V1 v = a0 + conj(load<V1>(buf + t));
                if (p) v = mulTw(v, load<V1>(tw + (k - 1) * 4), load<V1>(tw + (k - 1) * 4 + 2));
                store(yp + std::ptrdiff_t(k) * s, v);
            }
        }
    }
}

template <class K> FftStageFn PassFor(FftIsa isa, int s) {
    if (isa == FftIsa::Plain) return &PassPlain<K>;
    if (s == 1) return &PassAvxPairsP<K>;
    if (s % 2 == 0) return &PassAvxPairsQ<K>;
    return &PassAvxSingle<K>;
}

FftStageFn PassFor(int radix, FftIsa isa, int s) {
    switch (radix) {
    case 2:
        return PassFor<Radix2>(isa, s);
    case 3:
        return PassFor<Radix3>(isa, s);
    case 4:
        return PassFor<Radix4>(isa, s);
    case 5:
        return PassFor<Radix5>(isa, s);
    case 7:
        return PassFor<RadixOdd<7>>(isa, s);
    case 8:
        return PassFor<Radix8>(isa, s);
    case 10:
        return PassFor<Radix10>(isa, s);
    case 11:
        return PassFor<RadixOdd<11>>(isa, s);
    case 13:
        return PassFor<RadixOdd<13>>(isa, s);
    case 16:
        return PassFor<Radix16>(isa, s);
    default:
        return radix <= kMaxDirectPrime ? PassFor<RadixOdd<0>>(isa, s) : &PassRader;
    }
}

int PowMod(int64_t base, int64_t exp, int64_t mod) {
    int64_t result = 1;
    for (base %= mod; exp > 0; exp >>= 1, base = base * base % mod)
        if (exp & 1) result = result * base % mod;
    return int(result);
}

int PrimitiveRoot(int p) {
    std::vector<int> divisors; // prime divisors of p - 1
    for (int rest = p - 1, d = 2; rest > 1; ++d) {
        if (d * d > rest) d = rest;
        if (rest % d) continue;
        divisors.push_back(d);
        while (rest % d == 0)
            rest /= d;
    }
    for (int g = 2;; ++g)
        if (std::all_of(divisors.begin(), divisors.end(),
                        [&](int d) { return PowMod(g, (p - 1) / d, p) != 1; }))
            return g;
}

void MakeRader(FftStage& st, FftIsa isa) {
    const int r = st.radix, c = r - 1;
    const int g = PrimitiveRoot(r), gInv = PowMod(g, r - 2, r);
    st.convolution = MakeFftPlan(c, isa);
    st.gather.resize(c);
    st.scatter.resize(c);
    std::vector<TComplex> b(c);
    for (int t = 0, gt = 1, gi = 1; t < c; ++t, gt = gt * g % r, gi = gi * gInv % r) {
        st.gather[t] = gt;
        st.scatter[t] = gi;
        b[t] = Root(gi, r);
    }
    std::vector<TComplex> scratch(FftScratchSize(*st.convolution));
    Fft(*st.convolution, b.data(), scratch.data());
    for (const TComplex& v : b)
        st.kernel.insert(st.kernel.end(), {v.Re / c, v.Re / c, -v.Im / c, v.Im / c});
}

// The radices of the passes, the largest prime first. The factors 8, 4 and 2 are joined
// into passes of 16 where there are four or more factors of two: fewer passes over the data
// (1024 takes 16 x 4 x 16 instead of 4 x 4 x 8 x 8; the smaller pass goes between two of 16,
// which measured fastest). A lone extra two goes with an 8 as 8 x 4 rather than as a pass of
// its own. Not for multiples of 4096: there the 16 legs of a butterfly lie a multiple of
// 4 KiB apart and fight over one cache set, and passes of 8 run faster.
std::vector<int> PassRadices(int n, const std::vector<int>& factors) {
    std::vector<int> order(factors.rbegin(), factors.rend());
    const auto isTwos = [](int r) { return r == 2 || r == 4 || r == 8; };
    int twos = 0;
    for (const int r : order)
        if (isTwos(r)) twos += std::countr_zero(unsigned(r));
    if (twos < 4 || n % 4096 == 0) return order;
    const auto first = std::find_if(order.begin(), order.end(), isTwos);
    const auto at = first - order.begin();
    order.erase(std::remove_if(first, order.end(), isTwos), order.end());
    std::vector<int> joined(std::size_t(twos / 4), 16);
    if (twos % 4 == 1) {
        joined.back() = 8;
        joined.push_back(4);
    } else if (twos % 4) {
        joined.push_back(1 << (twos % 4));
    }
    if (joined.size() > 2) std::swap(joined[1], joined.back());
    order.insert(order.begin() + at, joined.begin(), joined.end());
    return order;
}

// ---- the real-input transform's last step -------------------------------------------------

// A V2 holds two neighbours; the mirror side of a pair of them comes in the other order.
FFT_INLINE V1 reversed(const V1& v) {
    return v;
}
FFT_INLINE V2 reversed(const V2& v) {
    return __builtin_shufflevector(v, v, 2, 3, 0, 1);
}

// z holds the transform Z = E + iO of h packed pairs (E, O those of the even and odd samples);
// X[k] = E[k] + w^k O[k], and X[h - k] is the conjugate of E[k] - w^k O[k], so the lines k and
// h - k come out of z[k] and z[h - k] together. rr and ii hold the turns t_k = -i/2 w^k as
// (re, re) and (-im, im) per k.
template <class V>
FFT_INLINE void UnpackPairs(TComplex* z, int h, const double* rr, const double* ii) {
    constexpr int L = Lanes<V>::count;
    const TComplex z0 = z[0];
    z[0] = {z0.Re + z0.Im, 0};
    z[h] = {z0.Re - z0.Im, 0};
    int k = 1;
    for (; k + L - 1 < h - k - (L - 1); k += L) { // the k side and its mirror don't meet
        TComplex* mirror = z + h - k - (L - 1);
        const V zk = load<V>(z + k), zj = conj(reversed(load<V>(mirror)));
        const V even = (zk + zj) * 0.5;
        const V odd = mulTw(zk - zj, load<V>(rr + 2 * k), load<V>(ii + 2 * k));
        store(mirror, reversed(conj(even - odd)));
        store(z + k, even + odd);
    }
    for (int j = h - k; k <= j; ++k, --j) { // the rest one at a time; k = j turns in place
        const V1 zk = load<V1>(z + k), zj = conj(load<V1>(z + j));
        const V1 even = (zk + zj) * 0.5;
        const V1 odd = mulTw(zk - zj, load<V1>(rr + 2 * k), load<V1>(ii + 2 * k));
        store(z + j, conj(even - odd));
        store(z + k, even + odd);
    }
}

void UnpackPlain(TComplex* z, int h, const double* rr, const double* ii) {
    UnpackPairs<V1>(z, h, rr, ii);
}
FFT_AVX2 void UnpackAvx2(TComplex* z, int h, const double* rr, const double* ii) {
    UnpackPairs<V2>(z, h, rr, ii);
}

std::size_t StageScratch(const FftStage& st) {
    return st.convolution ? std::size_t(st.radix - 1) + FftScratchSize(*st.convolution) : 0;
}

} // namespace

FftIsa FftBestIsa() {
    static const FftIsa best = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? FftIsa::Avx2
                                                                               : FftIsa::Plain;
    }();
    return best;
}

std::vector<int> FftFactors(int n) {
    std::vector<int> factors;
    int rest = std::max(n, 1);
    for (const int radix : {10, 8, 5, 4, 3, 2})
        while (rest % radix == 0) {
            factors.push_back(radix);
            rest /= radix;
        }
    // A last radix 2 with an 8 before it: 8 x 2 becomes 4 x 4, two cheaper passes.
    if (!factors.empty() && factors.back() == 2) {
        const auto eight = std::find(factors.rbegin(), factors.rend(), 8);
        if (eight != factors.rend()) *eight = factors.back() = 4;
    }
    for (int p = 7; p <= rest / p; p += 2)
        while (rest % p == 0) {
            factors.push_back(p);
            rest /= p;
        }
    if (rest > 1) factors.push_back(rest);
    if (!factors.empty() && factors.back() > cMaxPrimeFactor)
        throw MathError(cFftPrimeTooLargeText);
    return factors;
}

std::shared_ptr<const FftPlan> MakeFftPlan(int n, FftIsa isa) {
    if (n < 1) throw std::invalid_argument("FFT length must be positive");
    auto plan = std::make_shared<FftPlan>();
    plan->n = n;
    plan->factors = FftFactors(n);
    const std::vector<int> order = PassRadices(n, plan->factors);
    std::size_t extra = 0;
    int s = 1;
    for (const int r : order) {
        FftStage& st = plan->stages.emplace_back();
        st.radix = r;
        st.s = s;
        st.m = n / (s * r);
        const bool rader = r > kMaxDirectPrime;
        const bool wide = isa == FftIsa::Avx2 && !rader && (s == 1 || s % 2 == 0);
        st.run = PassFor(r, isa, s);
        const int sub = r * st.m;
        st.twiddles.reserve(std::size_t(st.m + 1) * (r - 1) * (wide ? 8 : 4));
        for (int p = 0; p < st.m; p += wide && s == 1 ? 2 : 1)
            for (int k = 1; k < r; ++k) {
                const TComplex w0 = Root(int64_t(p) * k, sub);
                if (!wide) {
                    st.twiddles.insert(st.twiddles.end(), {w0.Re, w0.Re, -w0.Im, w0.Im});
                    continue;
                }
                const TComplex w1 = s > 1 ? w0 : p + 1 < st.m ? Root(int64_t(p + 1) * k, sub) : w0;
                st.twiddles.insert(st.twiddles.end(),
                                   {w0.Re, w0.Re, w1.Re, w1.Re, -w0.Im, w0.Im, -w1.Im, w1.Im});
            }
        if (r % 2 && r > 5 && !rader) {
            for (int t = 0; t < r; ++t) {
                const TComplex w = Root(t, r);
                st.cosines.push_back(w.Re);
                st.sines.push_back(-w.Im);
            }
        }
        if (rader) MakeRader(st, isa);
        extra = std::max(extra, StageScratch(st));
        s *= r;
    }
    plan->scratch = (plan->stages.size() > 1 ? std::size_t(n) : 0) + extra;
    return plan;
}

std::shared_ptr<const FftPlan> FftPlanFor(int n) {
    // A run uses one length; a few more cover a changed scan size and the tests.
    constexpr std::size_t kKept = 8;
    static std::mutex mutex;
    static std::list<std::shared_ptr<const FftPlan>> recent; // most recently used first
    const auto find = [&]() -> std::shared_ptr<const FftPlan> {
        for (auto it = recent.begin(); it != recent.end(); ++it)
            if ((*it)->n == n) {
                recent.splice(recent.begin(), recent, it);
                return recent.front();
            }
        return nullptr;
    };
    {
        const std::lock_guard lock(mutex);
        if (auto plan = find()) return plan;
    }
    // Made outside the lock: large lengths take milliseconds and others may need the cache.
    auto plan = MakeFftPlan(n, FftBestIsa());
    const std::lock_guard lock(mutex);
    if (auto other = find()) return other;
    recent.push_front(plan);
    if (recent.size() > kKept) recent.pop_back();
    return plan;
}

int FftSize(const FftPlan& plan) {
    return plan.n;
}

std::size_t FftScratchSize(const FftPlan& plan) {
    return plan.scratch + kPage / sizeof(TComplex);
}

void Fft(const FftPlan& plan, const TComplex* in, TComplex* out, TComplex* scratch) {
    const std::size_t count = plan.stages.size();
    if (count == 0) {
        if (in != out) std::copy(in, in + plan.n, out);
        return;
    }
    // Passes alternate between the output and the scratch, the first one reading the input;
    // the last one (m = 1) reads and writes the same places, so it can run in place and the
    // result ends in the output.
    // Where the scratch starts is chosen against the output: with both a multiple of 4 KiB
    // apart, a pass's loads and stores of power-of-two lengths keep colliding in the
    // processor's address checks and cache sets (65536 points ran at half speed).
    const auto gap =
        (reinterpret_cast<uintptr_t>(scratch) - reinterpret_cast<uintptr_t>(out)) % kPage;
    scratch += (kPage + kScratchGap - gap) % kPage / sizeof(TComplex);
    TComplex* extra = scratch + (count > 1 ? plan.n : 0);
    TComplex* const buffers[2] = {out, scratch};
    const TComplex* from = in;
    for (std::size_t i = 0; i < count; ++i) {
        TComplex* to = i + 1 == count ? out : buffers[(i + 1) % 2];
        plan.stages[i].run(plan.stages[i], from, to, extra);
        from = to;
    }
}

void Fft(int n, TComplex* data) {
    if (n < 1) return;
    const auto plan = FftPlanFor(n);
    thread_local std::vector<TComplex> scratch;
    if (scratch.size() < FftScratchSize(*plan)) scratch.resize(FftScratchSize(*plan));
    Fft(*plan, data, scratch.data());
}

TRealFft::TRealFft(int n, FftIsa isa) : FSize(n), FIsa(isa) {
    if (n < 2 || n % 2)
        throw std::invalid_argument("the real-input transform needs an even length");
    const int h = n / 2;
    FPlan = isa == FftBestIsa() ? FftPlanFor(h) : MakeFftPlan(h, isa);
    FData.resize(std::size_t(h) + 1);
    FScratch.resize(FftScratchSize(*FPlan));
    const std::size_t turns = std::size_t(h) / 2 + 1; // k = 0 .. h / 2
    FTurns.resize(4 * turns);
    for (std::size_t k = 0; k < turns; ++k) {
        const TComplex w = Root(int64_t(k), n);
        const TComplex t = {w.Im / 2, -w.Re / 2}; // -i/2 w^k
        FTurns[2 * k] = FTurns[2 * k + 1] = t.Re;
        FTurns[2 * turns + 2 * k] = -t.Im;
        FTurns[2 * turns + 2 * k + 1] = t.Im;
    }
}

void TRealFft::Run(const double* samples, const double* weights) {
    const int h = FSize / 2;
    TComplex* z = FData.data();
    if (weights)
        for (int i = 0; i < h; ++i) {
            z[i].Re = samples[2 * i] * weights[2 * i];
            z[i].Im = samples[2 * i + 1] * weights[2 * i + 1];
        }
    else
        std::memcpy(static_cast<void*>(z), samples, std::size_t(FSize) * sizeof(double));
    Fft(*FPlan, z, FScratch.data());
    const double* rr = FTurns.data();
    const double* ii = rr + FTurns.size() / 2;
    if (FIsa == FftIsa::Avx2)
        UnpackAvx2(z, h, rr, ii);
    else
        UnpackPlain(z, h, rr, ii);
}
