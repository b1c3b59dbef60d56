#pragma once

namespace ferrolin {

// What the host program sets up once its QApplication exists and before any window opens: the
// application's names and version, and the Qt log sink through which the core's log lines reach
// the platform log.
void setUpApplication();

}  // namespace ferrolin
