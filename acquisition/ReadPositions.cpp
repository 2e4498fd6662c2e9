#include "acquisition/ReadPositions.h"

void TReadPositions::resize(size_t channels) {
    for (auto* v : {&BufferPos, &BufferInc, &ReadBlock, &AbsStart, &AbsEnd})
        v->assign(channels, 0);
}
