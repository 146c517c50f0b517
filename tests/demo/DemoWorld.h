// What both demo windows set up alike: the program in demo mode for one controller of one control system,
// the screen toolkit, and the simulated controller started; and the loop that steps every 16 ms, for
// `seconds` or until the window is closed.
#pragma once

#include "link/CSRC_PacketFraming.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_SerialDriver.h"
#include "link/CSRC_fpktcomm.h"
#include "link/sim/CSRC_SimNode.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_ScreenGeometry.h"
#include "screenkit/CSRC_ScreenToolkit.h"

#include <QApplication>
#include <QTimer>

// `family`: the controller whose packet framing the link speaks.
inline void StartDemoWorld(int system, int controller, int family, int background) {
    GLBL_DemoMode = 1;
    GLBL_ControlSystem = system;
    GLBL_ActiveController = controller;
    SelectFamilyBytes(family);
    InitRegAttrTable(system, controller);
    InitScreenToolkitGlobals();
    GLBL_DrawOrigin = {80, 60};
    RemapBackgroundColor(background);
    SimNodePower(K_SIM_START);
    SimNodeExecutePacket(nullptr);
    SimNodeExecutePacket(nullptr);
}

inline int RunDemoLoop(QApplication& app, void (*step)(), int seconds) {
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, step);
    timer.start(16);
    if (seconds > 0) QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    const int rc = app.exec();
    SetMainPictureNotify({});
    return rc;
}
