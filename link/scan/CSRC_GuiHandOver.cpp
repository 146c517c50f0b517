/*
 * Runs work directly on the GUI thread, or hands it to the application object's thread through
 * Qt's event queue.
 */
#include "link/scan/CSRC_GuiHandOver.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

bool OnGuiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

void RunOnGuiThread(const std::function<void()>& work) {
    if (OnGuiThread()) {
        work();
        return;
    }
    // Capturing by reference holds because this call blocks until work has run.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&work] { work(); }, Qt::BlockingQueuedConnection);
}

void PostToGuiThread(const std::function<void()>& work) {
    if (OnGuiThread()) {
        work();
        return;
    }
    // Work is copied because the caller may return first.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [work] { work(); }, Qt::QueuedConnection);
}
