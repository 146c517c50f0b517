// The worker thread of one port scan. Made suspended by the scan frame's "Start Scan", given its owner
// frame and started; Execute runs once. Everything it does to the frame, the progress window, the
// message boxes, the link and the selected port runs on the GUI thread, in order, each step finished
// before the worker goes on, while the GUI thread waits for the scanning flag to drop.
#pragma once

#include <QThread>

#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

// What the worker reports to the frame that owns it. Every call comes on the GUI thread.
class ScanThreadOwner {
public:
    virtual void ShowScanStatus(const QString& text) = 0;
    // The port being listened to, or a hint for the user once the scan is over.
    virtual void ShowScanPortName(const QString& text) = 0;
    // "Start Scan", "Connect." and "Exit Program": off while the worker runs.
    virtual void EnableScanButtons(bool enabled) = 0;
    virtual void ClearFoundDevices() = 0;
    virtual void AddFoundDevice(const QString& text) = 0;
    virtual int FoundDeviceCount() const = 0;
    // The list becomes selectable once the scan is over.
    virtual void EnableFoundDeviceList() = 0;
    virtual void SetScanFrameFoundPorts(const std::vector<int>& ports) = 0;
    virtual void SetScanSession(int on, int deleteThread) = 0;

protected:
    ~ScanThreadOwner() = default;
};

class ScanThread : public QThread {
    Q_OBJECT
public:
    // Created suspended: nothing runs until start().
    explicit ScanThread(QObject* parent = nullptr);
    ~ScanThread() override;
    void SetOwnerFrame(ScanThreadOwner* frame) { owner_ = frame; }
    ScanThreadOwner* OwnerFrame() const { return owner_; }
    // 1 while Execute runs: the GUI thread's only sign of the scan's end.
    uint8_t ScanningFlag() const { return scanning_.load(); }
    void Execute();

protected:
    void run() override;

private:
    ScanThreadOwner* owner_ = nullptr;
    std::atomic<uint8_t> scanning_{0};
};
