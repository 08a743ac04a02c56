// Test entry points: the mixer on a loopback device that renders only when
// the test asks (mono float), with no bookkeeping thread, on a clock the
// test sets, so that fades, time limits and loops are exact to a pass.
#ifndef KEL_AUDIO_MIXER_ALMIXER_TESTING_H
#define KEL_AUDIO_MIXER_ALMIXER_TESTING_H

#include <cstdint>

// ALmixer_Init's twin: 1 / 0. ALmixer_Quit stops it.
int ALmixerTest_InitLoopback(uint32_t frequency, int32_t channels);
// The mixer clock in ms; null restores the monotonic clock.
void ALmixerTest_SetClock(uint32_t (*clock)(void* user), void* user);
// One bookkeeping pass, as the thread runs it; returns the microseconds the
// thread would then sleep.
int ALmixerTest_RunPass();
// Renders frames samples of the loopback output.
void ALmixerTest_Render(float* out, int frames);
// Whether the mixer plays into nothing (no output device).
bool ALmixerTest_IsSilentOutput();

#endif
