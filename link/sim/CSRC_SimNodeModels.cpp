// The simulated controller's clock and the models that make it look alive: EMG inputs, auto-calibration,
// motor drive and relax timer, elbow position, auto-switch-back and elbow lock.
#include "link/sim/CSRC_SimNode.h"

#include "link/CSRC_DevCaps.h"
#include "link/CSRC_PacketFraming.h"
#include "link/sim/CSRC_SimNodeContext.h"
#include "runtime/CSRC_TimeAndStop.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

double Sine(double f, double t) {
    return std::sin(2.0 * std::numbers::pi * f * t);
}

// Keeps just the positive half of the sine: with f = 0.01 cycles per tick, bursts of 50 ticks
// alternate with 50 ticks of zero.
double Pos(double k, double f, double t) {
    const double v = Sine(f, t);
    return v > 0 ? k * v : 0.0;
}

double Noise() {
    const unsigned r = unsigned(GLBL_SimNode.rng());
    return double(r % 6) * 0.2 * 0.02;
}

void StoreSignal(int address, double s, double gain) {
    // Clamped before the conversion, because converting a double outside the byte's range is
    // undefined; the fraction is then cut off.
    const double v = std::clamp(s * gain, 0.0, 255.0);
    SimReg(address) = static_cast<unsigned char>(v);
}

bool ElbowActive() {
    return GLBL_ActiveController == K_ELBOW_CONTROLLER;
}

} // namespace

namespace {

// One clock step as if taken at `now` on the program clock.
int ClockStepAt(bool reset, uint32_t now) {
    SIM_NODE& s = GLBL_SimNode;
    // A new control system turns the step into a reset; a new active controller does so just for
    // K_CTRL_SYSTEM_OSTREL_ARM_3. Storing the identity first keeps the next step from seeing the
    // same change again.
    if (GLBL_ControlSystem != s.identSystem ||
        (GLBL_ControlSystem == K_CTRL_SYSTEM_OSTREL_ARM_3 && GLBL_ActiveController != s.identController)) {
        s.identSystem = GLBL_ControlSystem;
        s.identController = GLBL_ActiveController;
        s.identityDone = 0;
        reset = true;
        SimNodeFollowController();
    }
    if (reset) {
        s.tickSet = false;
        s.t = 0;
        return 0;
    }
    if (!s.identityDone) s.identityDone = SimNodeIdentify();
    if (!s.running) return 0;

    // Rounding down to the 50 ms grid saves the remainder for later: steps at 1030 and 1060 store
    // 1000 and 1050, and the second counts 60 / 50 = 1 tick. Storing 1030 itself would give 30 /
    // 50 = 0.
    const uint32_t nowTick = (now / 50u) * 50u;
    if (!s.tickSet) {
        s.tickSet = true;
        s.lastTickMs = nowTick;
        return 0;
    }
    // The program clock restarts at 0x20000000; MsElapsed carries the difference across it.
    const int d = int(MsElapsed(s.lastTickMs, now) / 50u);
    if (d <= 0) return 0;
    s.lastTickMs = nowTick;

    // A hold uses up whole steps while s.t stands still: a hold of 3 met by 5 ticks ends at 0, and
    // the other 2 are dropped.
    if (s.hold > 0) {
        s.hold = std::max(s.hold - d, 0);
        return 0;
    }
    s.t += d;
    const double t = double(s.t);
    // Runs first because its result chooses the gain of both EMG signals; the levels it tracks in
    // registers 91 and 92 are therefore those of the step before.
    const int calibrating = SimNodeAutoCal(d);
    SimNodeEmgA(t, calibrating);
    SimNodeEmgB(t, calibrating);
    if (ElbowActive()) {
        SimReg(104) = static_cast<unsigned char>(std::min(SimReg(91) + SimReg(92), 255) / 12);
        SimNodeElbowPosition();
    } else {
        SimNodeHandSignal(t);
        SimNodeGripForces();
    }
    // Needs this step's EMG levels, and precedes SimNodeAutoSwitchBack because it reloads that
    // countdown in register 134 while an input is active.
    SimNodeMotorModel(t);
    SimNodeSignal612(t);
    SimNodeSignal613(t);
    SimNodeAutoSwitchBack(d);
    SimNodeElbowLock(d);
    return 0;
}

} // namespace

int SimNodeTick(int op) {
    return ClockStepAt(op == K_SIM_TICK_RESET, GetMsTickCount());
}

// Replays missed ticks one at a time, so the models see separate steps. With a base of 1000, a 50
// ms tick and the clock at 1260, five ticks are due: steps run at 1050 to 1200, 4 is returned, and
// the caller's own step takes 1250.
int SimNodeCatchUp() {
    SIM_NODE& s = GLBL_SimNode;
    if (!s.running || !s.tickSet) return 0;
    const uint32_t base = s.lastTickMs;
    const uint32_t ticks = MsElapsed(base, GetMsTickCount()) / K_SIM_TICK_MS;
    if (ticks < 2) return 0;
    // After a longer absence (a suspended machine) all but the last minute pass in one step.
    const uint32_t first = ticks > K_SIM_CATCH_UP_TICKS ? ticks - K_SIM_CATCH_UP_TICKS : 1;
    // Jumps to the tick just before the replayed ones, so the loop starts with an ordinary
    // one-tick step. The mask folds the time back into the clock's range.
    if (first > 1) ClockStepAt(false, (base + (first - 1) * K_SIM_TICK_MS) & (K_MS_CLOCK_RESTART - 1u));
    // The last tick is the caller's own step.
    for (uint32_t k = first; k < ticks; ++k)
        ClockStepAt(false, (base + k * K_SIM_TICK_MS) & (K_MS_CLOCK_RESTART - 1u));
    return int(ticks - 1);
}

// Returns 1 while a calibration is under way. A call with -1 starts a fresh one by clearing the
// peaks and the counter; once the counter is parked at 100, setting the request bits in register
// 121 without that call leads straight to the finished state.
int SimNodeAutoCal(int elapsedTicks) {
    SIM_NODE& s = GLBL_SimNode;
    if (elapsedTicks == -1) {
        s.autoCalMaxA = s.autoCalMaxB = 0;
        s.autoCalMinA = s.autoCalMinB = 255;
        s.autoCalCounter = 0;
        return 0;
    }
    if (elapsedTicks <= 0) return 0;
    s.autoCalCounter += elapsedTicks;
    if ((SimReg(121) & 3) == 0) {
        s.autoCalCounter = 100;
        SimSetBit(121, 2, false);
        SimSetBit(121, 3, false);
        return 0;
    }
    if (s.autoCalCounter >= 100) {
        s.autoCalCounter = 100;
        SimSetBit(121, 2, false);
        SimSetBit(121, 3, true);
        return 0;
    }
    SimSetBit(121, 3, false);
    SimSetBit(121, 2, true);
    if (s.autoCalCounter >= 90 && s.autoCalCounter <= 98) {
        SimReg(606) = SimReg(607) = 50;
        SimReg(608) = SimReg(609) = 80;
    } else if (s.autoCalCounter < 90) {
        auto track = [](int v, int& maximum, int& minimum) {
            // A minimum below 4 is lifted to the level that sets a new maximum, so an early zero
            // does not stick: levels 0 and then 10 leave both at 10.
            if (v > maximum) {
                maximum = v;
                if (minimum < 4) minimum = v;
            }
            if (v < minimum) minimum = v;
        };
        track(SimReg(91), s.autoCalMaxA, s.autoCalMinA);
        track(SimReg(92), s.autoCalMaxB, s.autoCalMinB);
        // Gains count in eighths, so 2047 / peak brings the peak near full scale: a peak of 100
        // gives 20, a gain of 2.5 and a level of 250. A peak of 0 takes 255 instead of dividing by
        // zero.
        SimReg(606) = static_cast<unsigned char>(s.autoCalMaxA ? (2047 / s.autoCalMaxA) & 0xFF : 255);
        SimReg(607) = static_cast<unsigned char>(s.autoCalMaxB ? (2047 / s.autoCalMaxB) & 0xFF : 255);
        SimReg(608) = static_cast<unsigned char>(s.autoCalMinA < 63 ? 80 : (s.autoCalMinA + 17) & 0xFF);
        SimReg(609) = static_cast<unsigned char>(s.autoCalMinB < 63 ? 80 : (s.autoCalMinB + 17) & 0xFF);
    }
    return 1;
}

void SimNodeEmgA(double t, int calibrating) {
    // Calibration uses a gain of 1.0, so the tracked levels do not depend on the register being
    // worked out.
    const double gain = calibrating ? 1.0 : SimReg(606) * 0.125;
    StoreSignal(91, 32.0 * (0.15 * Sine(0.00025, t) + 0.15 + Noise() + Pos(0.75, 0.01, t)), gain);
}

void SimNodeEmgB(double t, int calibrating) {
    const double gain = calibrating ? 1.0 : SimReg(607) * 0.125;
    StoreSignal(92, 32.0 * (0.15 * Sine(1.0 / 3000, t) + 0.15 + Noise() + Pos(0.75, 1.0 / 90, t)), gain);
}

void SimNodeHandSignal(double t) {
    StoreSignal(104, 255.0 * (0.08 * Sine(0.00025, t) + 0.15 + Noise() + Pos(0.75, 0.01, t)),
                SimReg(123) * 0.125);
}

namespace {
// High byte first: 300 is stored as 1 and 44, and LoadWord reads the same order.
void StoreWord(int address, int value) {
    SimReg(address) = static_cast<unsigned char>((value >> 8) & 0xFF);
    SimReg(address + 1) = static_cast<unsigned char>(value & 0xFF);
}
int LoadWord(int address) {
    return (SimReg(address) << 8) | SimReg(address + 1);
}
} // namespace

void SimNodeSeedGripSettings() {
    // Grip force gain, contact, feedback and two event thresholds; grasp input gain, user input maximum
    // and force maximum: the factory values.
    const struct {
        int address, value;
    } settings[] = {{1264, 100}, {1266, 40},  {1270, 80},  {1272, 120},
                    {1274, 200}, {1280, 100}, {1282, 300}, {1284, 300}};
    for (const auto& s : settings)
        StoreWord(s.address, s.value);
}

void SimNodeGripForces() {
    // The hand closes on input A above its threshold; the sensor's force rises with it, amplified by the
    // grip gain (256 = 1:1), and the grasp force follows the input up to the grasp maximum.
    const int input = std::max(SimReg(91) - SimReg(608), 0);
    StoreWord(1268, std::clamp(input * 4 * LoadWord(1264) / 256, 0, 1023));
    SimReg(1288) = static_cast<unsigned char>(std::clamp(input, 0, std::min(LoadWord(1284), 255)));
}

void SimNodeSignal612(double t) {
    const double s =
        0.125 * Sine(0.002, t) + 0.125 + Noise() + 0.125 * Sine(1.0 / 450, t) + 0.125 + Pos(0.5, 1.0 / 70, t);
    StoreSignal(612, s, SimReg(610) * 2.0);
}

void SimNodeSignal613(double t) {
    const double s =
        0.125 * Sine(0.0025, t) + 0.125 + Noise() + 0.125 * Sine(1.0 / 350, t) + 0.125 + Pos(0.5, 0.02, t);
    StoreSignal(613, s, SimReg(611) * 2.0);
}

void SimNodeMotorModel(double t) {
    SIM_NODE& s = GLBL_SimNode;
    // Stretches the range above the threshold to a full byte: a threshold of 80 gives 255 / 175,
    // so an excess of 35 becomes about 51. The fixed factor avoids a division by zero at threshold
    // 255.
    const double K_A = 255 - SimReg(608) > 0 ? 255.0 / (255 - SimReg(608)) : 255.0;
    const double K_B = 255 - SimReg(609) > 0 ? 255.0 / (255 - SimReg(609)) : 255.0;
    const int a = std::max(SimReg(91) - SimReg(608), 0);
    const int b = std::max(SimReg(92) - SimReg(609), 0);
    const bool newRelaxScheme = SimHandSingleSiteControlModeType() >= K_SSCM_20030311;
    const int chosen = SimBit(121, 4) ? SimReg(123) : SimReg(125);

    if (a == 0 && b == 0) {
        if (!SimBit(120, 0)) {
            const int mode = SimReg(131) & 15;
            const bool singleChannel = mode == 7 || mode == 8 || mode == 9 || mode == 11;
            const int relax = newRelaxScheme && singleChannel ? chosen : SimReg(117);
            // This scale takes 18.2 ticks as 1000, and relax counts in tens. With relax 100 the
            // limit is 1000: after 10 quiet ticks register 128 shows 45, and at 19 ticks the timer
            // has expired.
            const double elapsed = (t - s.relaxT0) * 1000.0 / 18.2;
            const double limit = relax * 10.0;
            SimReg(128) = static_cast<unsigned char>(std::clamp((limit - elapsed) * 0.1, 0.0, 255.0));
            if (elapsed >= limit) {
                SimSetBit(120, 0, true);
                SimSetBit(138, 0, true);
            }
        }
    } else {
        SimReg(134) = SimReg(415);
        SimReg(128) = static_cast<unsigned char>(newRelaxScheme ? chosen : SimReg(117));
        SimSetBit(120, 0, false);
        SimSetBit(138, 0, false);
        s.relaxT0 = t;
    }

    const double dA = std::min(a * K_A, 255.0);
    const double dB = std::min(b * K_B, 255.0);
    // The sign goes into bit 5 of register 138 and the magnitude into 118, where
    // SimNodeElbowPosition reads them; equal drives leave the bit unchanged.
    double x = dA - dB;
    if (x > 0) {
        SimSetBit(138, 5, true);
    } else if (x < 0) {
        SimSetBit(138, 5, false);
        x = -x;
    }
    SimReg(118) = static_cast<unsigned char>(x);
}

void SimNodeElbowPosition() {
    SIM_NODE& s = GLBL_SimNode;
    const int p = SimReg(118);
    if (p >= 201) {
        s.elbowPeriod = 1, s.elbowStep = 4;
    } else if (p >= 151) {
        s.elbowPeriod = 1, s.elbowStep = 2;
    } else if (p >= 101) {
        s.elbowPeriod = 1, s.elbowStep = 1;
    } else if (p >= 51) {
        s.elbowPeriod = 2, s.elbowStep = 1;
    } else if (p >= 11) {
        s.elbowPeriod = 3, s.elbowStep = 1;
    } else if (p >= 6) {
        s.elbowPeriod = 4, s.elbowStep = 1;
    } else {
        s.elbowPeriod = 1, s.elbowStep = 0;
    }
    // The comparison is strict: with one-tick steps a period of 1 moves every second tick, a
    // period of 4 every fifth. A longer clock step still makes a single move.
    if (s.t - s.elbowLastStep > s.elbowPeriod) {
        s.elbowLastStep = s.t;
        if (s.elbowStep != 0) {
            const int step = SimBit(138, 5) ? s.elbowStep : -s.elbowStep;
            s.elbowPos = std::clamp(s.elbowPos + step, 0, 15);
        }
    }
    SimReg(105) = static_cast<unsigned char>(s.elbowPos * 16 + 8);
}

void SimNodeAutoSwitchBack(int elapsedTicks) {
    SIM_NODE& s = GLBL_SimNode;
    if (ElbowActive() || elapsedTicks <= 0) return;
    s.switchBackTicks += elapsedTicks;
    while (s.switchBackTicks >= 18) {
        s.switchBackTicks -= 18;
        // Zero turns the switch-back off, but the ticks are still used up, so no backlog builds up
        // meanwhile.
        if (SimReg(415) == 0) continue;
        if (SimBit(121, 4)) {
            if (SimReg(134) > 0) --SimReg(134);
            if (SimReg(134) == 0) SimSetBit(121, 4, false);
        } else {
            SimReg(134) = SimReg(415);
        }
    }
}

void SimNodeElbowLock(int elapsedTicks) {
    SIM_NODE& s = GLBL_SimNode;
    if (!ElbowActive()) return;
    const int request = SimBit(133, 2) ? 1 : 0;
    if (request != s.lockLastRequest) {
        s.lockLastRequest = request;
        // A request that already matches bit 4 starts no countdown. One withdrawn during the 10
        // ticks lets the countdown run on, but the bit is set from the request as it then stands.
        if (request != int(SimBit(121, 4))) s.lockCountdown = 10;
    }
    if (s.lockCountdown > 0 && elapsedTicks > 0) {
        s.lockCountdown -= elapsedTicks;
        if (s.lockCountdown <= 0) {
            s.lockCountdown = 0;
            SimSetBit(121, 4, request != 0);
        }
    }
}
