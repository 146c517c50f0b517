/*
 * Draws two sampled traces into an off-screen image that painting copies to the widget. DataPoint
 * fills the column at current_ in both rings; emgGraphUpdate scrolls the image, opens the next
 * column and draws the finished one in the right-hand strip. Replay rebuilds the image from the
 * rings, and PrepareForPaint calls it when the image is missing or differs in size from the
 * widget. gridPhase_ carries the vertical grid lines across scrolls and replays.
 */
#include "engineering/EMGGraph.h"

#include "screenkit/CSRC_DrawingLayer.h"

#include <QPainter>

#include <algorithm>

TEMGGraph::TEMGGraph(QWidget* parent) : QWidget(parent) {
    resize(100, 100);
}

// The columns that fit plus two: one still being filled and one kept as the start of the first
// line segment. Width 100 with step 6 gives 16 + 2 = 18.
int TEMGGraph::RingLength() const {
    return std::max(width(), 0) / stepSize_ + 2;
}

// Rows count downwards, so 0 maps to the height, just below the picture. At height 100 and scale
// 255, 254 gives 100 - 99 = row 1.
int TEMGGraph::ValueToY(int value) const {
    const int h = picture_.isNull() ? height() : picture_.height();
    return h - int(double(h) * value / std::max(scale_, 1));
}

void TEMGGraph::ClearHistory() {
    for (auto* ring : {&histA_, &histB_})
        std::fill(ring->begin(), ring->end(), COLUMN{});
}

void TEMGGraph::ReallocHistory() {
    const int length = RingLength();
    std::vector<COLUMN> a(static_cast<size_t>(length)), b(static_cast<size_t>(length));
    const int old = int(histA_.size());
    const int kept = std::min(old, length);
    // The newest columns that fit, in order, end at the last slot: a replay then draws them at the right.
    for (int i = 0; i < kept; ++i) {
        // Adding old keeps the index non-negative: with old 18, current_ 3 and kept 10, the first
        // source is (-6 + 18) % 18 = 12. An empty ring makes kept 0, so nothing is divided by
        // zero.
        const int from = ((current_ - kept + 1 + i) % old + old) % old;
        a[size_t(length - kept + i)] = histA_[size_t(from)];
        b[size_t(length - kept + i)] = histB_[size_t(from)];
    }
    histA_ = std::move(a);
    histB_ = std::move(b);
    current_ = length - 1;
    oldest_ = 0;
    historyWidth_ = width();
}

void TEMGGraph::DrawHorizontalGrid(int x0, int x1) {
    QPainter p(&picture_);
    p.setPen(QPen(QColorFromTColor(foreColor_), 1));
    for (int y = gridSize_; y < picture_.height(); y += gridSize_)
        p.drawLine(x0, y, x1, y);
}

void TEMGGraph::DrawVerticalLine(int x) {
    QPainter p(&picture_);
    p.setPen(QPen(QColorFromTColor(foreColor_), 1));
    p.drawLine(x, 0, x, picture_.height() - 1);
}

void TEMGGraph::Initialize(int firstVertical) {
    const int w = std::max(width(), 1), h = std::max(height(), 1);
    picture_ = QImage(w, h, QImage::Format_RGB32);
    picture_.fill(QColorFromTColor(backColor_));
    int next = firstVertical;
    if (gridlines_) {
        DrawHorizontalGrid(0, w - 1);
        for (; next < w; next += gridSize_)
            DrawVerticalLine(next);
    } else {
        while (next < w)
            next += gridSize_;
    }
    // Distance from the right edge to the next vertical line: width 100, grid 20 and a first line
    // at 14 leave next at 114 and the phase at 14.
    gridPhase_ = next - w;
    scrollRect_ = QRect(0, 0, std::max(w - stepSize_, 0), h);
    stripRect_ = QRect(w - stepSize_, 0, stepSize_, h);
}

void TEMGGraph::ScrollGraph() {
    if (picture_.isNull()) return;
    const int w = picture_.width(), h = picture_.height();
    {
        // The block ends this painter before the grid helpers open theirs, as Qt allows one active
        // painter per image.
        const QImage moved = picture_.copy(stepSize_, 0, std::max(w - stepSize_, 0), h);
        QPainter p(&picture_);
        p.drawImage(0, 0, moved);
        p.fillRect(stripRect_, QColorFromTColor(backColor_));
    }
    if (!gridlines_) return;
    DrawHorizontalGrid(stripRect_.left(), w - 1);
    gridPhase_ -= stepSize_;
    // A negative phase means a line has entered the strip: 2 - 6 = -4 draws it at x = 96 of 100,
    // and grid 20 makes the phase 16.
    while (gridPhase_ < 0) {
        DrawVerticalLine(w + gridPhase_);
        gridPhase_ += gridSize_;
    }
}

void TEMGGraph::PaintBar(int color, int from, int to, int stripLeft) {
    QPainter p(&picture_);
    const int y1 = ValueToY(from), y2 = ValueToY(to);
    p.fillRect(
        QRect(QPoint(stripLeft, std::min(y1, y2)), QPoint(stripLeft + stepSize_ - 1, std::max(y1, y2))),
        QColorFromTColor(color));
}

void TEMGGraph::PaintLine(int color, int from, int to, int stripLeft) {
    QPainter p(&picture_);
    p.setPen(QPen(QColorFromTColor(color), 2));
    p.drawLine(stripLeft, ValueToY(from), stripLeft + stepSize_, ValueToY(to));
    penWidth_ = 1;
}

// Trace B is drawn after A and covers it where they overlap. Bars start at the preceding sample,
// so 10 then 30 paints 0 to 10, then 10 to 30; a zero sample paints nothing but restarts the next
// bar at 0.
void TEMGGraph::DisplayPoints(int column, int stripLeft) {
    const int length = int(histA_.size());
    if (length == 0 || picture_.isNull()) return;
    column = ((column % length) + length) % length;
    const int before = (column + length - 1) % length;
    for (const auto* ring : {&histA_, &histB_}) {
        const COLUMN& c = (*ring)[size_t(column)];
        const COLUMN& prev = (*ring)[size_t(before)];
        int previous = 0;
        for (int i = 0; i < c.count; ++i) {
            const int v = c.values[size_t(i)];
            if (v != 0) {
                if (kind_ == pgBarEMG) {
                    PaintBar(c.colors[size_t(i)], previous, v, stripLeft);
                } else {
                    // The segment starts where this colour's trace ended in the column before.
                    int from = 0;
                    for (int j = prev.count - 1; j >= 0; --j)
                        if (prev.colors[size_t(j)] == c.colors[size_t(i)]) {
                            from = prev.values[size_t(j)];
                            break;
                        }
                    PaintLine(c.colors[size_t(i)], from, v, stripLeft);
                }
            }
            previous = v;
        }
    }
}

void TEMGGraph::Replay() {
    if (histA_.empty() || historyWidth_ != width()) ReallocHistory();
    const int w = std::max(width(), 1);
    // Turns the phase back into the first line's x, so the grid keeps its place against the right
    // edge: (100 + 14) % 20 = 14.
    Initialize((w + gridPhase_) % gridSize_);
    const int length = int(histA_.size());
    const int perWidth = std::max(w / stepSize_, 1);
    int x = w % perWidth;
    // Starts one past oldest_, whose neighbour in the ring is the newest column and would give a
    // false line start. With width 100 and step 6, finished columns run from x = 4 to 94 and the
    // one being filled falls at 100, outside the picture.
    for (int i = 1; i <= length; ++i) {
        const int c = (oldest_ + i) % length;
        DisplayPoints(c, x);
        x += stepSize_;
        if (c == current_) break;
    }
    scrollRect_ = QRect(0, 0, std::max(w - stepSize_, 0), picture_.height());
    stripRect_ = QRect(w - stepSize_, 0, stepSize_, picture_.height());
    update();
}

void TEMGGraph::PrepareForPaint() {
    if (!picture_.isNull() && picture_.size() == size()) return;
    if (width() != historyWidth_) ReallocHistory();
    Replay();
}

const QImage& TEMGGraph::Picture() {
    PrepareForPaint();
    return picture_;
}

void TEMGGraph::paintEvent(QPaintEvent*) {
    PrepareForPaint();
    QPainter p(this);
    p.drawImage(0, 0, picture_);
}

// Both counts are tested before either ring is written, so the traces stay paired.
int TEMGGraph::DataPoint(int colorA, int valueA, int colorB, int valueB) {
    if (histA_.empty()) ReallocHistory();
    COLUMN& a = histA_[size_t(current_)];
    COLUMN& b = histB_[size_t(current_)];
    // More samples than a column holds arrive when the sender outpaces the updates: they are dropped.
    if (a.count >= K_POINTS_PER_COLUMN || b.count >= K_POINTS_PER_COLUMN) return 0;
    a.colors[size_t(a.count)] = colorA;
    a.values[size_t(a.count++)] = std::min(valueA, K_VALUE_CAP);
    b.colors[size_t(b.count)] = colorB;
    b.values[size_t(b.count++)] = std::min(valueB, K_VALUE_CAP);
    return 1;
}

void TEMGGraph::emgGraphUpdate() {
    PrepareForPaint();
    ScrollGraph();
    const int length = int(histA_.size());
    const int completed = current_;
    current_ = (current_ + 1) % length;
    histA_[size_t(current_)].count = 0;
    histB_[size_t(current_)].count = 0;
    oldest_ = (current_ + 1) % length;
    // SetScale replays the rings, which already draws the completed column. Another scale set by a
    // caller therefore lasts until the next update.
    if (scale_ != 255) {
        SetScale(255);
        return;
    }
    DisplayPoints(completed, stripRect_.left());
    update();
}

template <class T> bool TEMGGraph::ChangeProperty(T* property, T value) {
    if (value == *property) return false;
    *property = value;
    return true;
}

void TEMGGraph::SetGraphKind(int kind) {
    if (ChangeProperty(&kind_, kind)) Replay();
}

void TEMGGraph::SetForeColor(int color) {
    if (ChangeProperty(&foreColor_, color)) Replay();
}

void TEMGGraph::SetBackColor(int color) {
    if (ChangeProperty(&backColor_, color)) Replay();
}

// The lower limit keeps the grid loops advancing and the modulo in Replay off zero.
void TEMGGraph::SetGridSize(int size) {
    if (ChangeProperty(&gridSize_, std::max(size, 2))) Replay();
}

void TEMGGraph::SetStepSize(int size) {
    if (!ChangeProperty(&stepSize_, std::max(size, 1))) return;
    // Columns gathered at the old step are discarded once the rings are resized, and Initialize(0)
    // puts a vertical line back at x = 0.
    ReallocHistory();
    Initialize(0);
    ClearHistory();
    Replay();
}

void TEMGGraph::SetScale(int scale) {
    if (ChangeProperty(&scale_, scale)) Replay();
}

void TEMGGraph::SetGradient(int gradient) {
    if (ChangeProperty(&gradient_, gradient)) Replay();
}

void TEMGGraph::SetGridlines(bool on) {
    if (ChangeProperty(&gridlines_, on)) Replay();
}

void TEMGGraph::SetPenWidth(int width) {
    if (ChangeProperty(&penWidth_, width)) Replay();
}
