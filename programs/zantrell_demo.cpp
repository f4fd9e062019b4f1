// zantrell's implemented demonstration (item A, the driven pendulum) and its explanation text.
#include "pendulum/pendulum_demo.h"
#include "pendulum/pendulum_model.h"
#include "programs/demos.h"

namespace programs {

void runZantrellDemo(shell::Shell& shell) { pendulum::runPendulumDemo(shell); }

// One section, the driven pendulum's; further demonstrations add sections of the same form.
std::string zantrellExplanationText() { return pendulum::explanationSection(); }

}  // namespace programs
