// A file of a room that climbs out of an allowed room.
#pragma once
#include "station/core/../transmit/txshow.h"
