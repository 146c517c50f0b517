/*
 * Runs one complete port scan, from the registry to the final message box. Execute collects
 * candidate ports, sorts them, listens on each in turn and keeps those that answer, then counts
 * the result and lets the user accept a lone device. Locals such as found and foundNames are lent
 * to the GUI steps by reference, which works only because RunOnGuiThread returns after its step is
 * done. Uses of the frame and the progress window are guarded for null, so a scan can run without
 * either.
 */
#include "link/scan/ScanThread.h"

#include "link/scan/CSRC_GuiHandOver.h"
#include "link/scan/CSRC_PortDiscovery.h"
#include "link/scan/CSRC_ScanLog.h"
#include "link/scan/ScanProgressForm.h"
#include "platform/CSRC_MsgBox.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "link/CSRC_PortIdStore.h"

#include <QLabel>
#include <QProgressBar>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Format(const char* format, auto... args) {
    // Text beyond 511 characters is cut off by snprintf, not overrun. Strings must be passed as
    // c_str(), since the arguments go straight to a C format.
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

void HideProgressForm() {
    if (ProgressForm) ProgressForm->hide();
}

} // namespace

ScanThread::ScanThread(QObject* parent) : QThread(parent) {}

ScanThread::~ScanThread() {
    // A QThread must not be destroyed while it runs. The wait returns at once when the thread was
    // never started.
    wait();
}

void ScanThread::run() {
    Execute();
}

void ScanThread::Execute() {
    scanning_ = 1;
    StartScanLog();
    // Read once, so a later SetOwnerFrame does not affect a scan under way. The frame has to
    // outlive Execute.
    ScanThreadOwner* frame = owner_;

    RunOnGuiThread([frame] {
        if (frame) frame->ShowScanStatus("Scanning Registry...");
        if (ProgressForm) {
            ProgressForm->ScanProgressBar->setValue(0);
            ProgressForm->repaint();
        }
        if (frame) frame->EnableScanButtons(false);
    });

    // Parallel lists: names[k] belongs to ports[k], and the loop below relies on it.
    std::vector<int> ports;
    std::vector<std::string> names;
    ScanRegistry1(ports, names);
    ScanRegistry2(ports, names);
    RunOnGuiThread([frame] {
        if (!frame) return;
        frame->ClearFoundDevices();
        frame->ShowScanStatus("Listening for Devices...");
    });
    if (!ports.empty()) SortUniquePorts(ports, names);

    std::vector<int> found;
    std::vector<std::string> foundNames;
    const int n = int(ports.size());
    for (int i = 1; i <= n; ++i) {
        const int port = ports[size_t(i - 1)];
        const std::string& name = names[size_t(i - 1)];
        const std::string portText = Format("Com%u - %s", unsigned(port), name.c_str());
        const std::string status =
            Format("Serial Port %d of %d, %s.   (%d Devices Found)", i, n, name.c_str(), int(found.size()));
        RunOnGuiThread([frame, &status, &portText, i, n] {
            if (ProgressForm) {
                ProgressForm->StatusLabel->setText(Q(status));
                // Counts the ports already finished: at port 3 of 4 the bar shows (3 - 1) * 100 /
                // 4 = 50. It cannot reach 100 inside the loop, and n is at least 1 here.
                ProgressForm->ScanProgressBar->setValue((i - 1) * 100 / n);
                ProgressForm->repaint();
            }
            if (frame) frame->ShowScanPortName(Q(portText));
        });
        if (ListenForControllerStream(port, i - 1, n) == 1) {
            RunOnGuiThread([frame, &portText] {
                if (frame) frame->AddFoundDevice(Q(portText));
            });
            found.push_back(port);
            foundNames.push_back(name);
            LogProbeResult(port, true);
        } else {
            LogProbeResult(port, false);
        }
    }

    int devices = 0;
    RunOnGuiThread([frame, &devices, &found] {
        // The frame's own list decides the count when there is a frame; otherwise the ports found
        // here do.
        devices = frame ? frame->FoundDeviceCount() : int(found.size());
        if (!frame) return;
        frame->ShowScanPortName("");
        frame->EnableFoundDeviceList();
        frame->ShowScanStatus(Q(Format("Found %u devices.", unsigned(devices))));
    });

    RunOnGuiThread([frame, devices, &found, &foundNames] {
        if (devices == 1 && !found.empty()) {
            HideProgressForm();
            const int port = found.front();
            const std::string question = Format(
                "Valid device found on COM%d (%s). Click OK to select it and connect. CANCEL to abort.", port,
                foundNames.front().c_str());
            if (AppMessageBox(question.c_str(), "Verify Device", MB_OKCANCEL) == IDOK) {
                if (WriteCommPortToConfig(port) == 1) {
                    if (frame) frame->ClearFoundDevices();
                } else {
                    AppMessageBox("Unable to set port in Configuration File!", "Error!", MB_OK);
                }
                // The selected port changes only under the port lock, never behind the GUI's back.
                SetOrGetGlobalCommPortID(K_SET_COMM_PORT, port - 1);
                if (frame) frame->SetScanSession(0, 0);
            }
            // Handed over after CANCEL as well, so the frame knows the port either way.
            if (frame) frame->SetScanFrameFoundPorts(found);
        } else if (devices > 1) {
            HideProgressForm();
            AppMessageBox("Multiple devices found. Select desired device from the list and click retry.",
                          "Multiple Devices Found", MB_OK);
            if (frame) {
                frame->SetScanFrameFoundPorts(found);
                frame->ShowScanPortName("Select a device from the list and click Connect");
            }
        } else {
            AppMessageBox("No devices were found. Double check your connections, power cycle your device, "
                          "and try again.",
                          "No Devices Found", MB_OK);
            HideProgressForm();
        }
    });

    RunOnGuiThread([frame] {
        if (ProgressForm) ProgressForm->ScanProgressBar->setValue(0);
        if (frame) frame->EnableScanButtons(true);
    });
    AppendScanLog("\n", 0);
    // Dropped last, so the buttons are back on and the log is finished by then.
    scanning_ = 0;
}
