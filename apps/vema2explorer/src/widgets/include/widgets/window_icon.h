// The explorer's window icon, for the main window and every dialog.
#pragma once
#include <QIcon>

QIcon createWindowIcon();
