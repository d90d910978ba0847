// The first-generation query service: a statement text goes in with execute, its rows come
// back as tab-separated text through the fetch operations, and getSchema describes them.
// It extends the metastore service, so one client reaches both.
//
// The C++ code is generated from this file at build time with the compiler's default
// options; nothing generated is edited by hand (see CMakeLists.txt). The file name is not
// free: the generated files are named after it.
//
// The query plan's enumerations live here as well; getClusterStatus and getQueryPlan are
// never called by the driver, and their records carry only what a test server needs to
// answer them.

include "hive_metastore.thrift"

namespace cpp Apache.Hadoop.Hive

// ---------------------------------------------------------------------------------------
// Query plan enumerations

enum AdjacencyType {
  CONJUNCTIVE = 0,
  DISJUNCTIVE = 1,
}

enum NodeType {
  OPERATOR = 0,
  STAGE = 1,
}

enum OperatorType {
  JOIN = 0,
  MAPJOIN = 1,
  EXTRACT = 2,
  FILTER = 3,
  FORWARD = 4,
  GROUPBY = 5,
  LIMIT = 6,
  SCRIPT = 7,
  SELECT = 8,
  TABLESCAN = 9,
  FILESINK = 10,
  REDUCESINK = 11,
  UNION = 12,
  UDTF = 13,
  LATERALVIEWJOIN = 14,
  LATERALVIEWFORWARD = 15,
  HASHTABLESINK = 16,
  HASHTABLEDUMMY = 17,
  PTF = 18,
}

enum TaskType {
  MAP = 0,
  REDUCE = 1,
  OTHER = 2,
}

enum StageType {
  CONDITIONAL = 0,
  COPY = 1,
  DDL = 2,
  MAPRED = 3,
  EXPLAIN = 4,
  FETCH = 5,
  FUNC = 6,
  MAPREDLOCAL = 7,
  MOVE = 8,
  STATS = 9,
  DEPENDENCY_COLLECTION = 10,
  COLUMNSTATS = 11,
}

// ---------------------------------------------------------------------------------------
// Service records

enum JobTrackerState {
  INITIALIZING = 1,
  RUNNING = 2,
}

struct HiveClusterStatus {
  1: i32 taskTrackers,
  2: i32 mapTasks,
  3: i32 reduceTasks,
  4: i32 maxMapTasks,
  5: i32 maxReduceTasks,
  6: JobTrackerState state,
}

struct QueryPlan {
  1: string queryId,
  2: string queryString,
  3: bool started,
  4: bool done,
}

exception HiveServerException {
  1: string message,
  2: i32 errorCode,
  3: string SQLState,
}

// ---------------------------------------------------------------------------------------
// The service, its operations in slot order

service ThriftHive extends hive_metastore.ThriftHiveMetastore {
  void execute(1: string query) throws (1: HiveServerException ex),

  // One row as tab-separated text.
  string fetchOne() throws (1: HiveServerException ex),

  list<string> fetchN(1: i32 numRows) throws (1: HiveServerException ex),

  list<string> fetchAll() throws (1: HiveServerException ex),

  hive_metastore.Schema getSchema() throws (1: HiveServerException ex),

  hive_metastore.Schema getThriftSchema() throws (1: HiveServerException ex),

  HiveClusterStatus getClusterStatus() throws (1: HiveServerException ex),

  QueryPlan getQueryPlan() throws (1: HiveServerException ex),

  // Releases the server's resources of the last statement.
  void clean(),
}
