#include "platform/CSRC_TextFit.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace {
// The least room between two controls of a row, as the forms leave between a label and its edit; two
// labels in a row keep more, so they do not read as one text.
constexpr int K_ROW_GAP = 4;
constexpr int K_LABELS_GAP = 12;
} // namespace

void FitControlToText(QWidget* control) {
    QSize needed;
    if (auto* label = qobject_cast<QLabel*>(control)) {
        needed = label->sizeHint();
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        // The text and the style's room around it; not the style's least button width, which would widen
        // short buttons for nothing.
        const QFontMetrics metrics(button->font());
        const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        needed = QSize(metrics.horizontalAdvance(button->text()) + margin + 2 * frame,
                       metrics.height() + 2 * frame);
    } else {
        return;
    }
    control->resize(std::max(control->width(), needed.width()), std::max(control->height(), needed.height()));
}

void FitRowToText(std::initializer_list<QWidget*> row) {
    int shift = 0;
    const QWidget* previous = nullptr;
    QRect previousDesigned;
    for (QWidget* control : row) {
        if (!control) continue;
        const QRect designed = control->geometry();
        FitControlToText(control);
        control->move(control->x() + shift, control->y());
        if (previous) {
            // A label keeps some room before the control it names, more before another label; other
            // neighbours keep the room they were given (an edit and its up-down touch), up to that much.
            const int designedGap = designed.left() - previousDesigned.right() - 1;
            int gap = std::clamp(designedGap, 0, K_ROW_GAP);
            if (qobject_cast<const QLabel*>(previous))
                gap = qobject_cast<const QLabel*>(control) ? K_LABELS_GAP : K_ROW_GAP;
            const int overlap = previous->geometry().right() + 1 + gap - control->x();
            if (overlap > 0) {
                control->move(control->x() + overlap, control->y());
                shift += overlap;
            }
        }
        previous = control;
        previousDesigned = designed;
    }
}

void GrowToHoldControls(QWidget* container, int margin) {
    if (!container) return;
    QSize size = container->size();
    for (const QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow()) continue;
        size = size.expandedTo(
            QSize(child->geometry().right() + 1 + margin, child->geometry().bottom() + 1 + margin));
    }
    if (size == container->size()) return;
    if (container->minimumSize() == container->maximumSize())
        container->setFixedSize(size);
    else
        container->resize(size);
}
