// The status service every first-generation server carries: its name, version, health,
// counters and options. The metastore service extends it, and the first-generation query
// service extends the metastore.
//
// The C++ code is generated from this file at build time with the compiler's default
// options; nothing generated is edited by hand (see CMakeLists.txt). The file name is not
// free: the generated files and the constants object are named after it.

namespace cpp facebook.fb303

// The health a server reports.
enum fb_status {
  DEAD = 0,
  STARTING = 1,
  ALIVE = 2,
  STOPPING = 3,
  STOPPED = 4,
  WARNING = 5,
}

service FacebookService {
  string getName(),

  string getVersion(),

  fb_status getStatus(),

  string getStatusDetails(),

  map<string, i64> getCounters(),

  i64 getCounter(1: string key),

  void setOption(1: string key, 2: string value),

  string getOption(1: string key),

  map<string, string> getOptions(),

  string getCpuProfile(1: i32 profileDurationInSec),

  i64 aliveSince(),

  // Asks the server to reload its configuration; nothing is answered.
  oneway void reinitialize(),

  // Asks the server to stop; nothing is answered.
  oneway void shutdown(),
}
