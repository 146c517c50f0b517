// A user's key press and mouse click on a wizard window, delivered as Qt delivers them.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

// A key as the user presses it on the page: to its focused control, which the page sees first.
inline void WizPressKey(QWidget* page, int qtKey) {
    QWidget* receiver = QApplication::focusWidget();
    if (!receiver || receiver->window() != page) receiver = page;
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier);
    QApplication::sendEvent(receiver, &press);
    QApplication::sendEvent(receiver, &release);
}

// A left click on a widget: press and release near its left end, where a radio button's mark is.
inline void WizClick(QWidget* widget) {
    const QPointF at(8, widget->height() / 2.0);
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}
