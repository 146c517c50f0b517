// The worker thread of one port scan. Made suspended by the scan frame's "Start Scan", given its owner
// frame and started; Execute runs once. Everything it does to the frame, the progress window, the
// message boxes, the link and the selected port runs on the GUI thread, in order, each step finished
// before the worker goes on, while the GUI thread waits for the scanning flag to drop.
#pragma once

#include <QThread>

#include <atomic>
#include <cstdint>

class TCommScanFrame;

class ScanThread : public QThread {
    Q_OBJECT
public:
    // Created suspended: nothing runs until start().
    explicit ScanThread(QObject* parent = nullptr);
    ~ScanThread() override;
    void SetOwnerFrame(TCommScanFrame* frame) { owner_ = frame; }
    TCommScanFrame* OwnerFrame() const { return owner_; }
    // 1 while Execute runs: the GUI thread's only sign of the scan's end.
    uint8_t ScanningFlag() const { return scanning_.load(); }
    void Execute();

protected:
    void run() override;

private:
    TCommScanFrame* owner_ = nullptr;
    std::atomic<uint8_t> scanning_{0};
};
