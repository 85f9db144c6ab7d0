# SPDX-License-Identifier: GPL-3.0-or-later
"""quorvel --sync against a real CalDAV server started here, with python3-caldav as the
other client (a phone, say).

    sync_test.py radicale|xandikos QUORVEL [FAULT_SHIM]

The server runs on a free port of 127.0.0.1 with a scratch store and is stopped by its process
id. Radicale asks for a user and password (htpasswd); the password reaches Quorvel on its
standard input, or from a real Secret Service on a private session bus where one can start.
Exits 77 (skipped) with one line when the server or the other client cannot start.
"""
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import uuid

SKIP = 77
USER = "alice"
# A scratch server's password, made for this run and never printed.
PASSWORD = uuid.uuid4().hex
RECORD = 384

SERVER = sys.argv[1] if len(sys.argv) > 1 else ""
QUORVEL = sys.argv[2] if len(sys.argv) > 2 else ""
# Preloaded, sends a signal from inside a save (tests/faults).
FAULT_SHIM = sys.argv[3] if len(sys.argv) > 3 else ""

FIXTURE = """BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//test//EN
BEGIN:VEVENT
UID:fixture-1
DTSTART;VALUE=DATE:20270105
SUMMARY:Mum's birthday
RRULE:FREQ=YEARLY
END:VEVENT
BEGIN:VEVENT
UID:fixture-2
DTSTART;VALUE=DATE:20270110
SUMMARY:Pay the rent
RRULE:FREQ=MONTHLY
END:VEVENT
BEGIN:VEVENT
UID:fixture-3
DTSTART;VALUE=DATE:20270301
SUMMARY:Change the oil
END:VEVENT
END:VCALENDAR
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listening(pid, port):
    """Whether the process pid itself listens on the TCP port: a free port can be taken by
    another test's server between free_port() and the bind, and then answers for ours."""
    sockets = set()
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            link = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        if link.startswith("socket:["):
            sockets.add(link[len("socket:["):-1])
    with open("/proc/net/tcp") as f:
        for line in f.readlines()[1:]:
            fields = line.split()
            if fields[3] == "0A" and int(fields[1].split(":")[1], 16) == port and fields[9] in sockets:
                return True
    return False


def wait_for_port(port, proc, seconds=20):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if proc.poll() is not None:
            return False
        try:
            if listening(proc.pid, port):
                return True
        except OSError:   # ended just now
            return False
        time.sleep(0.05)
    return False


class Server:
    """One CalDAV server on a free port, with a scratch store."""

    def __init__(self, kind, root):
        self.kind = kind
        # A port another server took first makes ours end; it starts again on another.
        for _ in range(3):
            self.start(root)
            if wait_for_port(self.port, self.proc):
                return
            self.stop()
        raise RuntimeError(f"{kind} did not start")

    def start(self, root):
        self.port = free_port()
        store = os.path.join(root, "store")
        log = open(os.path.join(root, "server.log"), "w")
        if self.kind == "radicale":
            htpasswd = os.path.join(root, "htpasswd")
            with open(htpasswd, "w") as f:
                f.write(f"{USER}:{PASSWORD}\n")
            args = ["radicale", "--server-hosts", f"127.0.0.1:{self.port}",
                    "--storage-filesystem-folder", store, "--auth-type", "htpasswd",
                    "--auth-htpasswd-filename", htpasswd, "--auth-htpasswd-encryption", "plain",
                    "--rights-type", "owner_only"]
            self.base = f"http://{USER}@127.0.0.1:{self.port}/"
            self.collection = f"http://127.0.0.1:{self.port}/{USER}/quorvel/"
        else:
            args = ["xandikos", "-d", store, "--defaults", "-l", "127.0.0.1", "-p", str(self.port)]
            self.base = f"http://127.0.0.1:{self.port}/"
            self.collection = f"http://127.0.0.1:{self.port}/user/calendars/quorvel/"
        self.proc = subprocess.Popen(args, stdout=log, stderr=log, stdin=subprocess.DEVNULL)
        log.close()

    def stop(self):
        if self.proc.poll() is None:
            os.kill(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                os.kill(self.proc.pid, signal.SIGKILL)
                self.proc.wait()


class Phone:
    """The other client, on the same collection."""

    def __init__(self, url):
        import caldav
        auth = {"username": USER, "password": PASSWORD} if SERVER == "radicale" else {}
        self.client = caldav.DAVClient(url=url, **auth)
        self.calendar = caldav.Calendar(client=self.client, url=url)

    def events(self):
        """{UID: (href path, iCalendar text)}"""
        found = {}
        for e in self.calendar.events():
            e.load()
            uid = next(line[4:] for line in e.data.splitlines() if line.startswith("UID:"))
            assert uid not in found, f"UID {uid} twice on the server"
            found[uid] = (str(e.url.path), e.data)
        return found

    def by_summary(self, summary):
        for e in self.calendar.events():
            e.load()
            if f"SUMMARY:{summary}" in e.data.splitlines():
                return e
        raise AssertionError(f"no event {summary!r} on the server")

    def edit(self, summary, new_summary):
        e = self.by_summary(summary)
        e.data = e.data.replace(f"SUMMARY:{summary}", f"SUMMARY:{new_summary}")
        e.save()

    def add(self, uid, summary, date):
        self.calendar.save_event(
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//EN\r\nBEGIN:VEVENT\r\n"
            f"UID:{uid}\r\nDTSTAMP:20261221T000000Z\r\nDTSTART;VALUE=DATE:{date}\r\n"
            f"SUMMARY:{summary}\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")

    def delete(self, summary):
        self.by_summary(summary).delete()


def records(path):
    with open(path, "rb") as f:
        data = f.read()
    return [data[i:i + RECORD] for i in range(0, len(data), RECORD)]


def text_of(record):
    return record[3:3 + min(record[2], 50)].decode("cp1252")


def identity_of(record):
    """The reminder's number, kept in the record's spare bytes: 77-79, then 382-383."""
    return int.from_bytes(record[77:80] + record[382:384], "little")


def with_field(record, offset, capacity, text):
    raw = text.encode("cp1252")[:capacity]
    field = bytes([len(raw)]) + raw + bytes(capacity - len(raw))
    return record[:offset] + field + record[offset + 1 + capacity:]


def write_records(path, recs):
    with open(path, "wb") as f:
        f.write(b"".join(recs))


class SyncTest(unittest.TestCase):
    keyring_env = None

    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix=f"quorvel-sync-{SERVER}-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def setUp(self):
        self.dir = tempfile.mkdtemp(dir=self.root)
        self.server = Server(SERVER, self.dir)
        self.addCleanup(self.server.stop)
        self.data = os.path.join(self.dir, "Quorvdat.Dat")
        self.env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(self.dir, "config"),
                        DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(self.dir, "no-bus"))
        with open(os.path.join(self.dir, "fixture.ics"), "w") as f:
            f.write(FIXTURE)
        self.quorvel("--import-ics", "fixture.ics")

    def quorvel(self, *args, password=PASSWORD, env=None, check=True):
        """Runs Quorvel in the test's folder; for Radicale the password goes to its standard input."""
        stdin = ""
        if password and SERVER == "radicale" and "--sync" in args:
            args, stdin = args + ("--password-stdin",), password + "\n"
        # A session of its own: no terminal to ask a password on.
        run = subprocess.run([QUORVEL, *args], cwd=self.dir, env=env or self.env, input=stdin,
                             capture_output=True, text=True, timeout=120, start_new_session=True)
        self.assertNotIn(PASSWORD, run.stdout + run.stderr)
        if check:
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        return run

    def sync(self, *args, **kw):
        return self.quorvel("--sync", *args, **kw)

    def first_sync(self):
        run = self.sync(self.server.base)
        self.phone = Phone(self.server.collection)
        return run

    def summary(self, run):
        return run.stdout.strip().splitlines()[-1]

    def data_bytes(self):
        with open(self.data, "rb") as f:
            return f.read()

    def edit_here(self, text, new_text=None, new_date=None):
        recs = records(self.data)
        i = next(i for i, r in enumerate(recs) if text_of(r) == text)
        if new_text is not None:
            recs[i] = with_field(recs[i], 2, 50, new_text)
        if new_date is not None:
            recs[i] = with_field(recs[i], 54, 10, new_date)
        write_records(self.data, recs)

    def texts_here(self):
        return sorted(text_of(r) for r in records(self.data))

    def summaries_there(self):
        return sorted(next(l[8:] for l in data.splitlines() if l.startswith("SUMMARY:"))
                      for _, data in self.phone.events().values())

    # --- the cases

    def test_first_sync_creates_every_reminder_and_a_second_changes_nothing(self):
        run = self.first_sync()
        self.assertEqual(self.summary(run), "0 added here, 3 added there, 0 updated here, 0 updated there, "
                                            "0 deleted here, 0 deleted there, 0 conflicts")
        there = self.phone.events()
        self.assertEqual(self.summaries_there(), self.texts_here())
        self.assertTrue(all(uid.endswith("@quorvel") for uid in there))
        before = self.data_bytes()
        again = self.sync()
        self.assertEqual(self.summary(again), "0 added here, 0 added there, 0 updated here, 0 updated there, "
                                              "0 deleted here, 0 deleted there, 0 conflicts")
        self.assertEqual(self.data_bytes(), before)
        self.assertEqual(self.phone.events(), there)
        config = os.path.join(self.dir, "config", "quorvel")
        for name in os.listdir(config):
            with open(os.path.join(config, name)) as f:
                self.assertNotIn(PASSWORD, f.read())

    def test_the_calendar_made_is_named_quorvel_and_a_second_computer_finds_it_from_the_server(self):
        self.first_sync()
        self.assertEqual(self.phone.calendar.get_display_name(), "Quorvel")
        there = self.phone.events()
        # Another computer, given the server's own address, syncs with the same calendar.
        other = os.path.join(self.dir, "other")
        os.mkdir(other)
        env = dict(self.env, XDG_CONFIG_HOME=os.path.join(other, "config"))
        stdin = PASSWORD + "\n" if SERVER == "radicale" else ""
        args = ["--sync", self.server.base] + (["--password-stdin"] if stdin else [])
        run = subprocess.run([QUORVEL, *args], cwd=other, env=env, input=stdin, capture_output=True, text=True,
                             timeout=120, start_new_session=True)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("3 added here, 0 added there", run.stdout)
        self.assertEqual(sorted(text_of(r) for r in records(os.path.join(other, "Quorvdat.Dat"))), self.texts_here())
        self.assertEqual(self.phone.events(), there)

    def test_two_calendars_named_quorvel_on_the_server_are_named_and_neither_is_chosen(self):
        import caldav
        auth = {"username": USER, "password": PASSWORD} if SERVER == "radicale" else {}
        client = caldav.DAVClient(url=self.server.base.replace(f"{USER}@", ""), **auth)
        principal = client.principal()
        for cal_id in ("first", "second"):
            principal.make_calendar(name="Quorvel", cal_id=cal_id)
        before = self.data_bytes()
        run = self.sync(self.server.base, check=False)
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        self.assertEqual(len(run.stderr.strip().splitlines()), 1, run.stderr)
        self.assertIn('holds 2 calendars named "Quorvel"', run.stderr)
        self.assertIn("/first/", run.stderr)
        self.assertIn("/second/", run.stderr)
        self.assertEqual(self.data_bytes(), before)
        self.assertEqual([c.get_display_name() for c in principal.calendars()].count("Quorvel"), 2)
        # Given one of them by its address, the sync goes ahead with that one.
        first = next(c for c in principal.calendars() if str(c.url.path).rstrip("/").endswith("first"))
        run = self.sync(self.server.base.rstrip("/") + str(first.url.path))
        self.assertIn("3 added there", self.summary(run))
        self.assertEqual(len(first.events()), 3)

    def test_a_file_without_identities_gets_them_saved_before_they_go_to_the_server(self):
        # As an older version wrote it: no identity in the record's spare bytes.
        write_records(self.data, [r[:77] + bytes(3) + r[80:382] + bytes(2) for r in records(self.data)])
        self.first_sync()
        ids = [identity_of(r) for r in records(self.data)]
        self.assertNotIn(0, ids)
        self.assertEqual(len(set(ids)), len(ids))
        self.assertEqual(sorted(self.phone.events()), sorted(f"{i:010x}@quorvel" for i in ids))

    def test_edit_rename_and_acknowledge_here_reach_the_server_under_the_same_uid_and_href(self):
        self.first_sync()
        there = self.phone.events()
        self.edit_here("Pay the rent", new_text="Pay the rent to Ann")
        self.edit_here("Mum's birthday", new_date="01/05/2028")   # acknowledged: next year
        run = self.sync()
        self.assertIn("2 updated there", self.summary(run))
        now = self.phone.events()
        self.assertEqual({uid: href for uid, (href, _) in now.items()},
                         {uid: href for uid, (href, _) in there.items()})
        self.assertIn("SUMMARY:Pay the rent to Ann", "\n".join(d for _, d in now.values()))
        birthday = next(d for _, d in now.values() if "SUMMARY:Mum's birthday" in d)
        self.assertIn("DTSTART;VALUE=DATE:20280105", birthday)

    def test_edit_addition_and_deletion_by_the_other_client_reach_quorvel(self):
        self.first_sync()
        self.phone.edit("Pay the rent", "Pay the rent early")
        self.phone.add("phone-1", "Dentist", "20270412")
        self.phone.delete("Change the oil")
        run = self.sync()
        self.assertEqual(self.summary(run), "1 added here, 0 added there, 1 updated here, 0 updated there, "
                                            "1 deleted here, 0 deleted there, 0 conflicts")
        self.assertEqual(self.texts_here(), ["Dentist", "Mum's birthday", "Pay the rent early"])
        self.assertTrue(os.path.exists(self.data + ".before-sync"))
        self.assertEqual(len(records(self.data + ".before-sync")), 3)
        # The phone's event keeps its UID, and nothing comes back doubled.
        before = self.phone.events()
        self.assertIn("phone-1", before)
        again = self.sync()
        self.assertIn("0 added here, 0 added there, 0 updated here, 0 updated there", self.summary(again))
        self.assertEqual(self.phone.events(), before)

    def test_deletion_here_reaches_the_server(self):
        self.first_sync()
        write_records(self.data, [r for r in records(self.data) if text_of(r) != "Change the oil"])
        run = self.sync()
        self.assertIn("1 deleted there", self.summary(run))
        self.assertEqual(self.summaries_there(), ["Mum's birthday", "Pay the rent"])

    def test_both_sides_edited_is_a_conflict_that_changes_neither_then_keeps_both(self):
        self.first_sync()
        self.edit_here("Pay the rent", new_text="Pay the rent (here)")
        self.phone.edit("Pay the rent", "Pay the rent (phone)")
        here, there = self.data_bytes(), self.phone.events()
        run = self.sync(check=False)
        self.assertEqual(run.returncode, 1)
        self.assertTrue(self.summary(run).endswith(", 1 conflict"), run.stdout)
        self.assertIn("quorvel --sync --keep-quorvel UID, --keep-server UID or --keep-both UID", run.stderr)
        conflict = next(l for l in run.stdout.splitlines() if l.startswith("Conflict:"))
        self.assertIn('"Pay the rent (here)"', conflict)
        self.assertEqual(self.data_bytes(), here)
        self.assertEqual(self.phone.events(), there)
        uid = conflict.split("(")[-1].split(")")[0]
        run = self.sync("--keep-both", uid)
        self.assertIn("Pay the rent (here)", self.texts_here())
        self.assertIn("Pay the rent (phone)", self.texts_here())
        self.assertEqual(self.summaries_there(), self.texts_here())

    def test_a_server_change_between_reading_and_writing_is_never_overwritten(self):
        self.first_sync()
        self.edit_here("Pay the rent", new_text="Pay the rent (here)")
        here = self.data_bytes()
        env = dict(self.env, QUORVEL_TEST_BEFORE_WRITE=f"{sys.executable} {os.path.abspath(__file__)} "
                                                       f"phone-edit {self.server.collection}",
                   QUORVEL_TEST_PASSWORD=PASSWORD, QUORVEL_TEST_SERVER=SERVER)
        run = self.sync(env=env, check=False)
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        self.assertTrue(self.summary(run).endswith(", 1 conflict"), run.stdout)
        self.assertEqual(self.summaries_there(), ["Change the oil", "Mum's birthday", "Pay the rent (phone)"])
        self.assertEqual(self.data_bytes(), here)

    def test_server_down_wrong_url_and_refused_password_leave_the_data_file_as_it_was(self):
        before = self.data_bytes()
        down = f"http://127.0.0.1:{free_port()}/cal/"
        web_port = free_port()
        web = subprocess.Popen([sys.executable, "-m", "http.server", "--bind", "127.0.0.1", str(web_port)],
                               cwd=self.dir, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (web.terminate(), web.wait()))
        self.assertTrue(wait_for_port(web_port, web))
        cases = [("server down", (down,), PASSWORD),
                 ("a web server, no calendar", (f"http://127.0.0.1:{web_port}/",), PASSWORD),
                 ("a TLS error", (f"https://127.0.0.1:{web_port}/",), PASSWORD),
                 ("plain http to another machine", ("http://example.invalid/cal/",), PASSWORD)]
        if SERVER == "radicale":
            cases += [("another user's place", (self.server.base + "bob/cal/",), PASSWORD),
                      ("refused password", (self.server.base,), "not the password")]
        for name, args, password in cases:
            with self.subTest(name):
                run = self.sync(*args, password=password, check=False)
                self.assertEqual(run.returncode, 1)
                self.assertEqual(len(run.stderr.strip().splitlines()), 1, run.stderr)
                self.assertEqual(self.data_bytes(), before)
        self.assertFalse(os.path.exists(self.data + ".before-sync"))
        # What is no address at all is named as it was given.
        run = self.sync("not a calendar", check=False)
        self.assertEqual((run.returncode, run.stderr),
                         (1, 'quorvel: "not a calendar" is not an http:// or https:// address\n'))
        self.assertEqual(self.data_bytes(), before)

    def test_a_calendar_of_more_than_1000_events_is_refused_before_anything_changes(self):
        if SERVER != "radicale":
            self.skipTest("events are put straight into the store only in Radicale's folder")
        self.first_sync()
        # Another client's 1001 events, put into the server's store at once.
        folder = os.path.join(self.dir, "store", "collection-root", USER, "quorvel")
        self.assertTrue(os.path.isdir(folder), folder)
        for i in range(1001):
            with open(os.path.join(folder, f"bulk-{i}.ics"), "w", newline="") as f:
                f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//EN\r\nBEGIN:VEVENT\r\n"
                        f"UID:bulk-{i}\r\nDTSTAMP:20261221T000000Z\r\nDTSTART;VALUE=DATE:20270412\r\n"
                        f"SUMMARY:Bulk {i}\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
        self.edit_here("Pay the rent", new_text="Pay the rent (here)")
        here = self.data_bytes()
        def items():
            found = {}
            for name in os.listdir(folder):
                if name.endswith(".ics"):
                    with open(os.path.join(folder, name), "rb") as f:
                        found[name] = f.read()
            return found
        store = items()
        self.assertEqual(len(store), 1004)
        run = self.sync(check=False)
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        self.assertEqual(run.stderr.splitlines()[-1], "quorvel: the calendar holds 1004 events, more than the 1000 "
                                                      "reminders Quorvel keeps; nothing was changed")
        self.assertEqual(self.data_bytes(), here)
        self.assertFalse(os.path.exists(self.data + ".before-sync"))
        self.assertEqual(items(), store)

    def test_without_a_calendar_set_the_timers_sync_does_nothing_and_a_plain_sync_says_so(self):
        before = self.data_bytes()
        quiet = self.quorvel("--sync", "--if-set", password=None)
        self.assertEqual(quiet.stdout + quiet.stderr, "")
        plain = self.quorvel("--sync", password=None, check=False)
        self.assertEqual(plain.returncode, 1)
        self.assertIn("no calendar is set", plain.stderr)
        self.assertEqual(self.data_bytes(), before)
        self.first_sync()
        self.phone.add("phone-3", "Dentist", "20270412")
        self.assertIn("1 added here", self.summary(self.quorvel("--sync", "--if-set")))

    def test_killed_part_way_the_next_sync_converges_without_duplicates(self):
        self.first_sync()
        self.phone.add("phone-2", "Dentist", "20270412")
        for text in ("Pay the rent", "Change the oil", "Mum's birthday"):
            self.edit_here(text, new_text=text + " (edited)")
        old = self.data_bytes()
        for kill_at in (0, 1):
            with self.subTest(kill_before_write=kill_at):
                run = self.sync(env=dict(self.env, QUORVEL_TEST_KILL_BEFORE_WRITE=str(kill_at)), check=False)
                self.assertEqual(run.returncode, 1)
                self.assertEqual(self.data_bytes(), old)
        self.sync()
        self.assertEqual(len(self.texts_here()), 4)
        self.assertEqual(self.summaries_there(), self.texts_here())
        again = self.sync()
        self.assertIn("0 added here, 0 added there, 0 updated here, 0 updated there", self.summary(again))

    def test_logging_out_stops_the_sync_between_its_steps_and_a_save_under_way_completes(self):
        self.first_sync()
        for text in ("Pay the rent", "Change the oil", "Mum's birthday"):
            self.edit_here(text, new_text=text + " (edited)")
        old, there = self.data_bytes(), self.phone.events()
        lock = os.path.join(self.dir, ".Quorvdat.Dat.lock")
        # Before the first write to the server: the whole session (every process of it, as at
        # logout), then Quorvel alone (a plain kill), which passes it on to its sync program.
        # The kernel may hand either signal to another of the sync's threads, which a loaded
        # machine runs a moment later: the hook gives it a second to be noted.
        grandparent = "read -r _ _ _ quorvel _ < /proc/$PPID/stat"
        for name, send in (("the session", "kill -TERM 0; sleep 1"),
                           ("Quorvel alone", f"{grandparent}; kill -HUP $quorvel; sleep 1")):
            with self.subTest(name):
                env = dict(self.env, QUORVEL_TEST_BEFORE_WRITE=f"trap '' TERM HUP; {send}")
                run = self.sync(env=env, check=False)
                self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
                self.assertEqual(run.stderr.splitlines()[-1], "quorvel: the sync was stopped, as the session is "
                                                              "ending; nothing was changed")
                self.assertEqual(self.data_bytes(), old)
                self.assertEqual(self.phone.events(), there)
                self.assertFalse(os.path.exists(lock))
        self.assertIn("3 updated there", self.summary(self.sync()))
        self.assertEqual(self.summaries_there(), self.texts_here())

        # In the save of what the other client added: the save completes, and so does the sync.
        if not FAULT_SHIM:
            self.skipTest("no fault shim given")
        self.phone.add("phone-4", "Dentist", "20270412")
        asan = os.environ.get("ASAN_OPTIONS", "")
        env = dict(self.env, LD_PRELOAD=FAULT_SHIM, QUORVEL_SIGNAL_IN_SAVE=str(int(signal.SIGTERM)),
                   ASAN_OPTIONS=(asan + ":" if asan else "") + "verify_asan_link_order=0")
        run = self.sync(env=env)
        self.assertIn("1 added here", self.summary(run))
        self.assertIn("Dentist", self.texts_here())
        self.assertFalse(os.path.exists(lock))
        self.assertIn("0 added here, 0 added there, 0 updated here, 0 updated there", self.summary(self.sync()))

    def test_logging_out_while_the_password_is_awaited_on_standard_input_stops_the_sync(self):
        if SERVER != "radicale":
            self.skipTest("only Radicale asks for a password here")
        before = self.data_bytes()
        # Standard input stays open with nothing typed, as a terminal where nobody types.
        proc = subprocess.Popen([QUORVEL, "--sync", self.server.base, "--password-stdin"], cwd=self.dir,
                                env=self.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, start_new_session=True)
        self.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.wait()))
        time.sleep(2)
        os.kill(proc.pid, signal.SIGTERM)
        proc.wait(timeout=20)   # standard input still open
        out, err = proc.stdout.read(), proc.stderr.read()
        proc.stdin.close()
        self.assertEqual(proc.returncode, 1, out + err)
        self.assertEqual(err.splitlines()[-1], "quorvel: the sync was stopped, as the session is ending; "
                                               "nothing was changed")
        self.assertEqual(self.data_bytes(), before)
        self.assertFalse(os.path.exists(os.path.join(self.dir, ".Quorvdat.Dat.lock")))

    def test_password_comes_from_the_keyring_after_the_first_sync(self):
        if SERVER != "radicale":
            self.skipTest("only Radicale asks for a password here")
        env = self.start_keyring()
        self.sync(self.server.base, env=env)
        run = self.quorvel("--sync", password=None, env=env)
        self.assertIn("0 conflicts", self.summary(run))
        # A new password on the server: the kept one is refused, one given on standard input
        # takes its place in the keyring.
        new = uuid.uuid4().hex
        with open(os.path.join(self.dir, "htpasswd"), "w") as f:
            f.write(f"{USER}:{new}\n")
        refused = self.quorvel("--sync", password=None, env=env, check=False)
        self.assertEqual(refused.returncode, 1)
        self.assertIn("(401)", refused.stderr)
        self.sync(password=new, env=env)
        self.assertIn("0 conflicts", self.summary(self.quorvel("--sync", password=None, env=env)))

    def start_keyring(self):
        for tool in ("dbus-daemon", "gnome-keyring-daemon"):
            if not shutil.which(tool):
                self.skipTest(f"{tool} is not installed")
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(lambda: (bus.terminate(), bus.wait()))
        address = bus.stdout.readline().strip()
        env = dict(self.env, DBUS_SESSION_BUS_ADDRESS=address, HOME=self.dir,
                   XDG_DATA_HOME=os.path.join(self.dir, "data"), XDG_RUNTIME_DIR=self.dir)
        keyring = subprocess.Popen(["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
                                   env=env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, text=True)
        keyring.stdin.write("keyring password\n")
        keyring.stdin.close()
        self.addCleanup(lambda: (keyring.terminate(), keyring.wait()))
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            names = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                    "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"],
                                   env=env, capture_output=True, text=True).stdout
            if "org.freedesktop.secrets" in names:
                return env
            if keyring.poll() is not None:
                break
            time.sleep(0.05)
        self.skipTest("gnome-keyring-daemon did not start on the private session bus")


def phone_edit(collection):
    """Run by Quorvel's sync between its reading and its writing, as a test hook."""
    global PASSWORD, SERVER
    PASSWORD, SERVER = os.environ["QUORVEL_TEST_PASSWORD"], os.environ["QUORVEL_TEST_SERVER"]
    Phone(collection).edit("Pay the rent", "Pay the rent (phone)")


if __name__ == "__main__":
    if SERVER == "phone-edit":
        phone_edit(sys.argv[2])
        sys.exit(0)
    if not shutil.which(SERVER):
        print(f"SKIP: {SERVER} is not installed")
        sys.exit(SKIP)
    try:
        import caldav  # noqa: F401
    except ImportError:
        print("SKIP: python3-caldav is not installed")
        sys.exit(SKIP)
    probe = tempfile.mkdtemp(prefix="quorvel-sync-probe-")
    try:
        Server(SERVER, probe).stop()
    except RuntimeError as e:
        print(f"SKIP: {e}")
        sys.exit(SKIP)
    finally:
        shutil.rmtree(probe, ignore_errors=True)
    result = unittest.main(argv=[sys.argv[0], "-v"], exit=False).result
    sys.exit(0 if result.wasSuccessful() else 1)
