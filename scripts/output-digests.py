#!/usr/bin/env python3
"""Digests of everything velunder-cli writes for the corpus, to show a change leaves output alone.

    scripts/output-digests.py BUILD_DIR OUTPUT [--cli PATH] [--corpus DIR] [--source-dir DIR]

Runs, under a frozen wall clock with TZ=UTC and LC_ALL=C.UTF-8, on every Access file of the
corpus: schema, queries, tables, export of each table, to-mysql --script-only and copy-mdb into
each target version. Then it starts a throwaway MariaDB server, loads the sample database and
every corpus file that to-mysql takes (recording a dump of what landed), and runs to-access on
each of those databases into each target version. OUTPUT gets one line per (command, input),
the three separated by tabs: the exit code and the SHA-256 of stdout, of stderr and of every file
the command left in its folder (to-mysql lines add the SHA-256 of a dump of the database it
made). Run it on a build before and after a change and diff the two outputs.

The clock is frozen by a small preloaded library the script compiles (cc) into its scratch folder:
it answers time(), gettimeofday() and clock_gettime() for the wall clock with one fixed instant and
passes the other clocks through. libfaketime hangs a sanitizer build at start-up (both hook
clock_gettime while the runtime initialises), and the test build is one.

Everything it makes lives in one scratch folder under the system's temporary folder, removed at
the end with the server stopped; nothing else is touched. The script copied elsewhere still works:
the source tree (for the sandbox script and the sample database) is found through BUILD_DIR's
CMakeCache.txt unless --source-dir names it.

Outputs no clock setting fixes are listed in NONDETERMINISTIC below: their files are named in the
line as "varies", with a digest of what they hold (schema and the rows of every table) in place of
their bytes. Today that is a copy of an encrypted .accdb into 2007/2016: every new encrypted file
gets fresh random salts and keys.
"""

import argparse
import concurrent.futures
import hashlib
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
from pathlib import Path

FROZEN_CLOCK = 1709618828  # 2024-03-05 06:07:08 UTC
FROZEN_CLOCK_SOURCE = r"""
#define _GNU_SOURCE
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

static time_t frozen(void) {
    const char* s = getenv("VELUNDER_DIGEST_CLOCK");
    return s ? (time_t)strtoll(s, 0, 10) : 0;
}
time_t time(time_t* t) {
    time_t v = frozen();
    if (t) *t = v;
    return v;
}
int gettimeofday(struct timeval* tv, void* tz) {
    (void)tz;
    if (tv) {
        tv->tv_sec = frozen();
        tv->tv_usec = 0;
    }
    return 0;
}
int clock_gettime(clockid_t id, struct timespec* ts) {
    if (id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE) {
        ts->tv_sec = frozen();
        ts->tv_nsec = 0;
        return 0;
    }
    return (int)syscall(SYS_clock_gettime, id, ts);
}
"""
ACCESS_VERSIONS = [("97", ".mdb"), ("2000", ".mdb"), ("2007", ".accdb"), ("2016", ".accdb")]
# The corpus files that open only with a database password, and that password.
PROTECTED = {"agileEncryptedV2010.accdb": "password", "passwordV2010.accdb": "password"}
# (command, input pattern) whose written files differ from run to run whatever the clock says;
# their stdout, stderr and exit code still count.
NONDETERMINISTIC = [
    # A copy of an encrypted file is encrypted again with new random salts and keys.
    (re.compile(r"^copy-mdb (2007|2016)$"), re.compile(r"agileEncryptedV2010|passwordV2010")),
]


def sha(data: bytes) -> str:
    return hashlib.sha256(data).hexdigest()


def source_dir_of(build_dir: Path) -> Path:
    cache = build_dir / "CMakeCache.txt"
    for line in cache.read_text(errors="replace").splitlines():
        if line.startswith("CMAKE_HOME_DIRECTORY:"):
            return Path(line.split("=", 1)[1])
    raise SystemExit(f"{cache}: no CMAKE_HOME_DIRECTORY; name the source tree with --source-dir")


def find_cli(build_dir: Path) -> Path:
    for candidate in [build_dir / "src/cli/velunder-cli", build_dir / "velunder-cli"]:
        if candidate.is_file():
            return candidate
    raise SystemExit(f"no velunder-cli under {build_dir}; name it with --cli")


def varies(command: str, name: str) -> bool:
    return any(c.search(command) and n.search(name) for c, n in NONDETERMINISTIC)


class Runner:
    """Runs velunder-cli in a folder of its own under a frozen clock and digests what it left."""

    def __init__(self, cli: Path, scratch: Path, corpus: Path):
        self.cli = cli
        self.scratch = scratch
        self.corpus = corpus
        clock = scratch / "frozen-clock.so"
        (scratch / "frozen-clock.c").write_text(FROZEN_CLOCK_SOURCE)
        subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", str(clock),
                        str(scratch / "frozen-clock.c")], check=True)
        # Only what the program should see: no password, server or locale from the caller.
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": str(scratch),
            "TZ": "UTC",
            "LC_ALL": "C.UTF-8",
            "LD_PRELOAD": str(clock),
            "VELUNDER_DIGEST_CLOCK": str(FROZEN_CLOCK),
        }
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                self.env[name] = os.environ[name]

    def normalise(self, text: bytes, extra: dict) -> bytes:
        replacements = {str(self.scratch): "$SCRATCH", str(self.corpus): "$CORPUS", **extra}
        for old, new in replacements.items():
            text = text.replace(old.encode(), new.encode())
        return text

    def run(self, label: str, name: str, args: list, env: dict = None, extra: dict = None):
        """Returns the digest line and the command's stdout."""
        folder = Path(tempfile.mkdtemp(dir=self.scratch, prefix="run"))
        # Temporaries go into the command's folder too, so one left behind shows in its line.
        environment = {**self.env, "TMPDIR": str(folder), **(env or {})}
        p = subprocess.run([str(self.cli), *args], cwd=folder,
                           env=environment, stdin=subprocess.DEVNULL, capture_output=True)
        fields = [f"rc={p.returncode}",
                  f"stdout={sha(self.normalise(p.stdout, extra or {}))}",
                  f"stderr={sha(self.normalise(p.stderr, extra or {}))}"]
        for f in sorted(folder.rglob("*")):
            if f.is_file():
                rel = f.relative_to(folder)
                if varies(label, name):
                    fields.append(f"{rel}=varies content={self.content(f, environment)}")
                else:
                    fields.append(f"{rel}={sha(f.read_bytes())}")
        shutil.rmtree(folder)
        return f"{label}\t{name}\t" + " ".join(fields), p.stdout


    def content(self, file: Path, env: dict) -> str:
        """What a file whose bytes vary holds: its schema and the rows of each table, digested."""
        def cli(*args):
            p = subprocess.run([str(self.cli), *args], cwd=file.parent, env=env,
                               stdin=subprocess.DEVNULL, capture_output=True)
            return p.returncode, p.stdout, p.stderr

        rc, tables, err = cli("tables", file.name)
        digest = hashlib.sha256(f"{rc}\n".encode() + tables + err)
        for args in [("schema",)] + [("export", t) for t in
                                      tables.decode("utf-8", "replace").splitlines()]:
            rc, out, err = cli(args[0], file.name, *args[1:])
            digest.update(f"{rc}\n".encode() + out + err)
        return digest.hexdigest()


class Sandbox:
    """The project's throwaway MariaDB server, in the scratch folder."""

    def __init__(self, source: Path, folder: Path):
        self.script = source / "scripts/mariadb-sandbox.sh"
        self.folder = folder
        out = subprocess.run(["bash", str(self.script), "start", str(folder)], check=True,
                             capture_output=True, text=True)
        values = dict(re.findall(r"export (\w+)=(\S*)", out.stdout))
        self.port = values["VELUNDER_TEST_MYSQL_PORT"]
        self.user = values["VELUNDER_TEST_MYSQL_USER"]
        self.password = values["VELUNDER_TEST_MYSQL_PASSWORD"]
        self.socket = values["VELUNDER_TEST_MYSQL_SOCKET"]

    def stop(self):
        subprocess.run(["bash", str(self.script), "stop", str(self.folder)],
                       capture_output=True)

    def root(self, tool: str, *args, stdin=None) -> bytes:
        env = {k: v for k, v in os.environ.items() if not k.startswith("MYSQL")}
        return subprocess.run([tool, "--no-defaults", f"--socket={self.socket}", "-uroot", *args],
                              stdin=stdin, env=env, check=True, capture_output=True).stdout

    def connection(self) -> list:
        return ["--host", "127.0.0.1", "--port", self.port, "--user", self.user]


def corpus_files(corpus: Path) -> list:
    return sorted(p for p in corpus.rglob("*") if p.suffix in (".mdb", ".accdb"))


def file_commands(runner: Runner, path: Path, rel: str) -> list:
    env = {"VELUNDER_ACCESS_PASSWORD": PROTECTED[path.name]} if path.name in PROTECTED else {}
    lines = []
    for command in ("schema", "queries"):
        lines.append(runner.run(command, rel, [command, str(path)], env)[0])
    line, tables = runner.run("tables", rel, ["tables", str(path)], env)
    lines.append(line)
    for table in tables.decode("utf-8", "replace").splitlines():
        lines.append(runner.run("export", f"{rel}:{table}", ["export", str(path), table], env)[0])
    lines.append(runner.run("to-mysql-script", rel,
                            ["to-mysql", "--file", str(path), "--database", "digest_db",
                             "--script-only"], env)[0])
    for version, suffix in ACCESS_VERSIONS:
        lines.append(runner.run(f"copy-mdb {version}", rel,
                                ["copy-mdb", str(path), "copy" + suffix, "--access-version",
                                 version], env)[0])
    return lines


def database_name(rel: str) -> str:
    return "c_" + re.sub(r"[^A-Za-z0-9]", "_", rel.rsplit(".", 1)[0])[:60]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build_dir", type=Path)
    parser.add_argument("output", type=Path)
    parser.add_argument("--cli", type=Path, help="velunder-cli (default: the build dir's)")
    parser.add_argument("--corpus", type=Path,
                        default=Path(os.environ.get("VELUNDER_CORPUS_DIR", "/work/shared/corpus")))
    parser.add_argument("--source-dir", type=Path, help="source tree (default: from CMakeCache)")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--no-server", action="store_true", help="leave out to-mysql/to-access")
    a = parser.parse_args()

    if shutil.which("cc") is None:
        raise SystemExit("no C compiler (cc) for the frozen clock: install build-essential")
    build_dir = a.build_dir.resolve()
    cli = (a.cli or find_cli(build_dir)).resolve()
    source = (a.source_dir or source_dir_of(build_dir)).resolve()
    corpus = a.corpus.resolve()
    files = corpus_files(corpus)
    if not files:
        raise SystemExit(f"no .mdb or .accdb files under {corpus}")

    # A stop from outside still runs the clean-up below.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    scratch = Path(tempfile.mkdtemp(prefix="output-digests-"))
    sandbox = None
    try:
        runner = Runner(cli, scratch, corpus)
        lines = []
        with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
            jobs = [pool.submit(file_commands, runner, p, str(p.relative_to(corpus)))
                    for p in files]
            for job in jobs:
                lines += job.result()

        if not a.no_server:
            sandbox = Sandbox(source, scratch / "db")
            with open(source / "scripts/sample-database.sql", "rb") as sql:
                sandbox.root("mariadb", stdin=sql)
            server_env = {"MYSQL_PWD": sandbox.password}
            extra = {f"127.0.0.1:{sandbox.port}": "127.0.0.1:$PORT", sandbox.socket: "$SOCKET"}
            databases = ["velunder_sample"]
            for p in files:  # one at a time: the server is one
                rel = str(p.relative_to(corpus))
                db = database_name(rel)
                env = dict(server_env)
                if p.name in PROTECTED:
                    env["VELUNDER_ACCESS_PASSWORD"] = PROTECTED[p.name]
                line = runner.run("to-mysql", rel,
                                     ["to-mysql", "--file", str(p), "--database", db,
                                      *sandbox.connection()], env, extra)[0]
                exists = sandbox.root("mariadb", "-N", "-e",
                                      f"SHOW DATABASES LIKE '{db}'").strip()
                if exists:
                    dump = sandbox.root("mariadb-dump", "--skip-comments", "--skip-dump-date",
                                        "--routines", "--triggers", "--databases", db)
                    line += f" dump={sha(dump)}"
                    databases.append(db)
                lines.append(line)
            for db in databases:
                for version, suffix in ACCESS_VERSIONS:
                    lines.append(runner.run(
                        f"to-access {version}", db,
                        ["to-access", "--database", db, "--out", "out" + suffix,
                         "--access-version", version, *sandbox.connection()],
                        server_env, extra)[0])

        a.output.write_text("".join(line + "\n" for line in lines))
        print(f"{len(lines)} lines in {a.output}", file=sys.stderr)
    finally:
        if sandbox is not None:
            sandbox.stop()
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
