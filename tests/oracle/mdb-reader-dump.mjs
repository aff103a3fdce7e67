// Prints the rows of an Access file as read by the independent npm package mdb-reader, as JSON
// lines in the same shape as `velunder-cli export`, so tests can compare the two.
//   node mdb-reader-dump.mjs FILE [TABLE]     (no TABLE: the user table names, one per line)
//   node mdb-reader-dump.mjs FILE --all       (every user table: its name as {"table": NAME},
//                                              then its rows)
//   node mdb-reader-dump.mjs FILE TABLE --columns   (the table's columns as mdb-reader sees them)
//   node mdb-reader-dump.mjs FILE TABLE --columns   (the table's columns as mdb-reader sees them)
// Run with TZ=UTC: mdb-reader turns dates into JavaScript Date objects.
import { readFileSync } from "node:fs";
import MDBReader from "mdb-reader";

const [file, table, what] = process.argv.slice(2);
const password = process.env.VELUNDER_ACCESS_PASSWORD;
const reader = new MDBReader(readFileSync(file), password ? { password } : undefined);

const pad = (n, w = 2) => String(n).padStart(w, "0");
function value(v) {
  if (v === null || v === undefined) return null;
  if (Buffer.isBuffer(v)) return { $binary: v.toString("base64") };
  if (Array.isArray(v)) return v.map(value);
  if (v instanceof Date) {
    return `${pad(v.getUTCFullYear(), 4)}-${pad(v.getUTCMonth() + 1)}-${pad(v.getUTCDate())} ` +
      `${pad(v.getUTCHours())}:${pad(v.getUTCMinutes())}:${pad(v.getUTCSeconds())}`;
  }
  if (typeof v === "object") {
    return Object.fromEntries(Object.entries(v).map(([k, x]) => [k, value(x)]));
  }
  return v;
}

// One value as JSON text; a Large Number (BigInt) as its exact digits.
function json(v) {
  return typeof v === "bigint" ? v.toString() : JSON.stringify(value(v));
}

function printRows(name) {
  const t = reader.getTable(name);
  const cols = t.getColumnNames();
  for (const row of t.getData()) {
    console.log("{" + cols.map((c) => JSON.stringify(c) + ":" + json(row[c])).join(",") + "}");
  }
}

if (!table) {
  for (const name of reader.getTableNames()) console.log(name);
} else if (what === "--columns") {
  for (const c of reader.getTable(table).getColumns()) console.log(JSON.stringify(c));
} else if (table === "--all") {
  for (const name of reader.getTableNames()) {
    console.log(JSON.stringify({ table: name }));
    printRows(name);
  }
} else {
  printRows(table);
}
