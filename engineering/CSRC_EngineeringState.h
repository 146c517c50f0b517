// The engineering tools' state as a whole: one call puts their globals back as they are when the program
// starts.
#pragma once

void EngineeringResetState();
