// Public face of the beat engine: the bank, `make` and the peak normalisation.
#pragma once

#include "bank.hpp"
#include "make/make.hpp"
#include "render/effects.hpp"
#include "shared_bank.hpp"
