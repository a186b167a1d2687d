// A seed/ header that reaches up into search/: layers_check_finds_an_upward_include
// expects cmake/check_layers.cmake to name this include.
#pragma once

#include "search/request.hpp"
#include "seed/lcg.hpp"
