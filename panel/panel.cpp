// SPDX-License-Identifier: GPL-3.0-or-later
// The handle of the loaded main panel.
#include "panel.h"

int panelhandle = 0;
