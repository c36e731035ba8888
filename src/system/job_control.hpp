// Whether the program can be suspended: it runs as a job of a shell with
// job control, which takes the terminal while it is stopped and gives it
// back at `fg`.
#pragma once

namespace corvamel {

// False when the program leads its session (as the command of a terminal
// multiplexer's pane, there is no shell to return to) or when its process
// group is orphaned (no process of the session outside the group is its
// parent: the shell that started it is gone or had no job control, and the
// system would not stop it anyway).
bool job_control_available();

}  // namespace corvamel
