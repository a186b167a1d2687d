// A modes/ header whose includes all point down: not reported.
#pragma once

#include "search/request.hpp"
#include "seed/lcg.hpp"
