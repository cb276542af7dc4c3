// In-place radix-2 complex FFT for the pitch estimator's spectra.
#pragma once

#include <complex>
#include <span>

namespace daxen {

// Forward transform (no scaling). The size of `data` must be a power of two.
void fft_in_place(std::span<std::complex<double>> data);

}  // namespace daxen
