// Yes/No toggles of the single-site hand options: the dead zone around the mid point (register 368) and
// the alternating direction (register 363), alone or as the pair of flags that the newer firmware keeps
// in one byte. They follow the widget protocol: build -2013 (1, or -2 when the register cannot be read),
// update -2000 (1), or a key with the selected index: K_KEY_CONSUMED when the toggle sent its change,
// K_KEY_PASSED_ON otherwise.
#pragma once

struct BUTTON;

constexpr int K_DEAD_ZONE_REG = 368; // the dead zone around the mid point on or off

int DeadZoneToggle(BUTTON* button, int code, int selected, int own);
int AltDirToggle(BUTTON* button, int code, int selected, int own);
// Either button may be missing (null); with neither every code is passed on.
int AltDirTogglePair(BUTTON* first, BUTTON* second, int code, int selected, int firstIdx, int secondIdx);

// Tests and a new program folder: forget the toggles' pacing and the states they show.
void ResetHandToggles();
