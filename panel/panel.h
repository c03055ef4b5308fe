// SPDX-License-Identifier: GPL-3.0-or-later
// The handle of the loaded main panel, through which every callback addresses it.
#pragma once

#include "userint.h"
#include "vorl.h"

// Written once by main, from LoadPanel, before the panel is shown.
extern int panelhandle;
