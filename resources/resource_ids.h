// Resource identifiers shared by the resource scripts and the program.
#pragma once
#define IDI_APP_ICON 101
