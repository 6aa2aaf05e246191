#pragma once

// Round points of a diameter each, in one draw call: a small shader program
// draws every point as a square big enough for its disc and discards the
// pixels whose centres lie farther from the point's centre than half its
// diameter. Those are the pixels that GL_POINT_SMOOTH lights on Mesa's
// software renderer (a disc with a hard edge, at least 2 pixels across),
// which fills large smooth points several times more slowly.
//
// The program is made for a frame and deleted with this object, so that no
// OpenGL object outlives the frame. It needs a current context with GLSL
// 1.20 beside the fixed-function calls (any compatibility profile); where
// the program cannot be made, isValid() is false and the caller draws
// smooth points instead.
class RoundPoints {
 public:
  RoundPoints();
  ~RoundPoints();
  RoundPoints(const RoundPoints&) = delete;
  RoundPoints& operator=(const RoundPoints&) = delete;

  bool isValid() const { return program_ != 0; }

  // From here on, points are drawn round, each with the diameter in pixels
  // at its vertex index in `diameters` (client memory, as many as the
  // vertices drawn from), their colours and positions from the arrays
  // bound as for fixed-function points. The array buffer binding is
  // changed (to none).
  void begin(const float* diameters);
  // Back to the fixed-function pipeline.
  void end();

 private:
  unsigned program_ = 0;
  bool begun_ = false;
};
