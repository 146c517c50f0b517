// A scrolling two-trace chart of the EMG inputs: each update scrolls the picture one column to the left and
// draws the samples gathered since the last update into the new column at the right edge. The picture is
// kept off-screen and copied onto the control; the columns are also kept in a ring, one per trace, so the
// chart can be drawn again (replayed) after a resize or a change of its properties.
#pragma once

#include <QImage>
#include <QWidget>

#include <array>
#include <vector>

class TEMGGraph : public QWidget {
public:
    enum TGraphKind { pgBarEMG = 0, pgLineEMG = 1 };
    static constexpr int K_POINTS_PER_COLUMN = 16;
    static constexpr int K_VALUE_CAP = 254; // values of 255 or more are drawn as this

    struct COLUMN {
        int count = 0;
        std::array<int, K_POINTS_PER_COLUMN> colors{}; // TColor 0x00BBGGRR
        std::array<int, K_POINTS_PER_COLUMN> values{};
    };

    explicit TEMGGraph(QWidget* parent = nullptr);

    // Adds one sample of each trace to the current column. A column holds 16 samples of each trace; more
    // before the next update are dropped. 1 when added, 0 when dropped.
    int DataPoint(int colorA, int valueA, int colorB, int valueB);
    // One tick: scroll, start a new column and draw the one just completed.
    void emgGraphUpdate();
    void Replay();
    void Initialize(int firstVertical);
    void ScrollGraph();
    void DisplayPoints(int column, int stripLeft);
    void PaintBar(int color, int from, int to, int stripLeft);
    void PaintLine(int color, int from, int to, int stripLeft);
    void ReallocHistory();

    void SetGraphKind(int kind);
    void SetForeColor(int color);
    void SetBackColor(int color);
    void SetGridSize(int size);
    void SetStepSize(int size);
    void SetScale(int scale);
    void SetGradient(int gradient);
    void SetGridlines(bool on);
    void SetPenWidth(int width);

    int Kind() const { return kind_; }
    int ForeColor() const { return foreColor_; }
    int BackColor() const { return backColor_; }
    int GridSize() const { return gridSize_; }
    int StepSize() const { return stepSize_; }
    int Scale() const { return scale_; }
    int Gradient() const { return gradient_; }
    bool Gridlines() const { return gridlines_; }
    int PenWidth() const { return penWidth_; }

    // The off-screen picture, brought to the control's size first (as painting does).
    const QImage& Picture();
    // The ring of a trace (0 = A, 1 = B) and its indexes.
    const std::vector<COLUMN>& History(int trace) const { return trace == 0 ? histA_ : histB_; }
    int CurrentColumn() const { return current_; }
    int OldestColumn() const { return oldest_; }
    int GridPhase() const { return gridPhase_; }
    // The picture's row of a value: the bottom less the value's share of the height.
    int ValueToY(int value) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Gives a property its new value; false when it had that value already (nothing to draw again).
    template <class T> static bool ChangeProperty(T* property, T value);
    void PrepareForPaint();
    void ClearHistory();
    int RingLength() const;
    void DrawHorizontalGrid(int x0, int x1);
    void DrawVerticalLine(int x);

    int kind_ = pgLineEMG;
    int foreColor_ = 0x008000;
    int backColor_ = 0x000000;
    int gridSize_ = 20;
    int stepSize_ = 6;
    int scale_ = 1000;
    int gradient_ = 100;
    bool gridlines_ = true;
    int penWidth_ = 2;

    QImage picture_;
    int gridPhase_ = 0;
    QRect scrollRect_;      // the picture less one column
    QRect stripRect_;       // the column at the right edge
    int historyWidth_ = -1; // the width the rings were sized for
    std::vector<COLUMN> histA_, histB_;
    int current_ = 0;
    int oldest_ = 0;
};
