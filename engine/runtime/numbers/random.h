// Rnd and Randomize. Each thread has its own generator, and a new one always gives the same sequence.
#pragma once

namespace kx {
class moxThread;
struct Variant;
}  // namespace kx

namespace kx::runtime {

/// A number from 0 up to but not including 1: the next, the last again for 0, or for a negative number the first
/// that follows from it as a seed.
float rnd(moxThread& thread, const Variant& number);

/// Seeds the generator with the bits of the number as a Single, or without one with the time of day.
void randomize(moxThread& thread, const Variant& number);

}  // namespace kx::runtime
