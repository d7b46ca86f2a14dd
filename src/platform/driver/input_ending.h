// Which input ends a screen saver: any key, button, wheel or touch, and a pointer that moved a
// few pels. Not the pointer's first position: a surface that appears under a resting pointer is
// told where it is (an enter, or a first motion), and that is no move of the user's.
#pragma once

namespace platform::driver {

class InputEnding {
 public:
  // How far the pointer may go from where it was first seen, in logical pels, and still be
  // resting: a hand on the desk, a mouse's noise.
  static constexpr double kRestingPels = 4.0;

  // A key, a button, the wheel, a touch.
  bool Pressed() { return ended_ = true; }
  // The pointer came onto the surface there (it may have been resting there all along).
  void Entered(double x, double y);
  // The pointer is there now: true once it moved farther than kRestingPels from where it was
  // first seen.
  bool MovedTo(double x, double y);
  bool ended() const { return ended_; }

 private:
  bool seen_ = false;
  double x_ = 0.0;
  double y_ = 0.0;
  bool ended_ = false;
};

}  // namespace platform::driver
