#pragma once

// The program's icon in the resources (also the icon Explorer shows for kelvara.exe).
#define IDI_APP_ICON 101
