// A file of a room that includes a room beside it, in angle brackets.
#pragma once
#include <string>
#include <station/transmit/txshow.h>
