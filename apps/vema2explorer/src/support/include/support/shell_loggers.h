// The explorer shell's channel loggers: "olv" for the program and its main
// window, "QT_TRANSLATOR" for the translation files.
#pragma once
#include "uni/log.h"

UNI_DECLARE_CHANNEL_LOGGER(olv);
UNI_DECLARE_CHANNEL_LOGGER(QT_TRANSLATOR);
