/*
 * Holds nothing here: the constructor only zeroes before_ and the destructor is empty.
 */
#include "common/signals_held.h"

namespace platform {

SignalsHeld::SignalsHeld() : before_{} {}
SignalsHeld::~SignalsHeld() = default;

}  // namespace platform
