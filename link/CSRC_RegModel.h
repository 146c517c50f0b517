// The register model: attribute records per register address.
#pragma once

// Fills the attribute table for a control system and controller.
int InitRegAttrTable(int controlSystem, int controller);
