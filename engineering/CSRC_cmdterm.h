// Engineering command terminal.
#pragma once

void UpdateCmdTermPktInterval();
