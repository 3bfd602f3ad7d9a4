// A file of a room that uses the system's headers, pc and core.
#pragma once
#include <vector>
#include "pc/graph.h"
#  include "station/core/modes.h"  // a comment; with a semicolon
