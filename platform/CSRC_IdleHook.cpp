#include "platform/CSRC_IdleHook.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>

namespace {

// Counts the events the application handles and turns "about to wait" into one idle call. Without the
// count the idle call would itself wake the loop, which would then never wait.
class IdleHook : public QObject {
public:
    std::function<void()> handler;
    std::function<bool()> needed;

    IdleHook() {
        QCoreApplication::instance()->installEventFilter(this);
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                         [this] { AboutToBlock(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != this) ++eventsSinceIdle_;
        return false;
    }

private:
    void AboutToBlock() {
        if (pending_ || eventsSinceIdle_ == 0 || !handler || (needed && !needed())) return;
        pending_ = true;
        eventsSinceIdle_ = 0;
        QMetaObject::invokeMethod(
            this,
            [this] {
                pending_ = false;
                const std::function<void()> run = handler;
                if (run) run();
            },
            Qt::QueuedConnection);
    }

    long eventsSinceIdle_ = 1;
    bool pending_ = false;
};

QPointer<IdleHook> gHook;

} // namespace

void SetIdleHandler(std::function<void()> handler, std::function<bool()> needed) {
    if (!QCoreApplication::instance()) return;
    if (!gHook) {
        if (!handler) return;
        gHook = new IdleHook;
        gHook->setParent(QCoreApplication::instance());
    }
    gHook->handler = std::move(handler);
    gHook->needed = std::move(needed);
}
