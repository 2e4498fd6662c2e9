#include "platform/WindowKeys.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

bool isField(const QWidget* w) {
    for (; w; w = w->parentWidget()) {
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
            qobject_cast<const QComboBox*>(w))
            return true;
        // Lists and grids pass Enter on, so a default button still answers it there.
        if (w->inherits("QPlainTextEdit") || w->inherits("QTextEdit")) return true;
        if (w->isWindow()) return false;
    }
    return false;
}

class WindowKeys : public QObject {
public:
    explicit WindowKeys(QDialog* window) : QObject(window), window_(window) { clearAutoDefaults(); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_) return false;
        // Buttons made after the window was built lose it too, before the dialog picks a
        // default among them as it is shown.
        if (event->type() == QEvent::Show) clearAutoDefaults();
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        // Here only when the focused control left Enter unhandled.
        QWidget* focus = window_->focusWidget();
        if (auto* button = qobject_cast<QPushButton*>(focus)) {
            if (button->isEnabled()) button->click();
            return true;
        }
        return isField(focus);
    }

private:
    void clearAutoDefaults() {
        for (QPushButton* button : window_->findChildren<QPushButton*>())
            button->setAutoDefault(false);
    }

    QDialog* window_;
};

} // namespace

void setWindowKeys(QDialog* window) {
    window->installEventFilter(new WindowKeys(window));
}
