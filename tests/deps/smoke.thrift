namespace cpp kelvo_smoke

struct SmokeRecord {
  1: required i32 id
  2: optional string name
  3: list<i64> values
  4: binary blob
}
