"""The calculator on a real X desktop: Xvfb, the openbox window manager, keys
and clicks through XTest, the window's contents read back through the
accessibility bus and the saved state read from the hive file.

Every wait is for a condition, with a deadline; nothing sleeps as a check.
"""
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402
from Xlib import X, Xatom, display as xdisplay, protocol  # noqa: E402
from Xlib.ext import xtest  # noqa: E402

MARLU = os.environ.get("MARLU_GUI", "")
DEADLINE = float(os.environ.get("MARLU_DESKTOP_DEADLINE", "20"))  # seconds for one condition
IN_CI = os.environ.get("CI", "").lower() in ("1", "true", "yes")


class DesktopUnavailable(Exception):
    pass


def wait_for(what, condition, deadline=DEADLINE, interval=0.02):
    """Polls condition() until it returns something true; its value."""
    end = time.monotonic() + deadline
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
        except Exception as error:  # the bus or the window was between states
            last_error = error
        if time.monotonic() > end:
            raise AssertionError("timed out after %.0f s waiting for %s%s" %
                                 (deadline, what, " (%s)" % last_error if last_error else ""))
        time.sleep(interval)



class Desktop:
    """One X server with a window manager and an accessibility bus, shared by
    the cases of one process."""

    def __init__(self):
        self.procs = []
        self.tmp = tempfile.mkdtemp(prefix="marlu-desktop-")
        self.scale = None

    def start(self):
        if not shutil.which("Xvfb") or not shutil.which("openbox"):
            raise DesktopUnavailable("Xvfb or openbox is not installed")
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1600x1200x24",
                                 "-nolisten", "tcp", "-noreset", "+extension", "XTEST"],
                                pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        self.procs.append(xvfb)
        number = b""
        end = time.monotonic() + DEADLINE
        os.set_blocking(read_fd, False)
        while not number.endswith(b"\n"):
            if xvfb.poll() is not None or time.monotonic() > end:
                raise DesktopUnavailable("Xvfb did not start")
            try:
                chunk = os.read(read_fd, 16)
                if chunk:
                    number += chunk
                    continue
            except BlockingIOError:
                pass
            time.sleep(0.02)
        os.close(read_fd)
        os.environ["DISPLAY"] = ":" + number.decode().strip()
        self.x = xdisplay.Display()
        self.root = self.x.screen().root
        rc = os.path.join(self.tmp, "rc.xml")
        with open(rc, "w") as out:
            out.write(OPENBOX_RC)
        wm = subprocess.Popen(["openbox", "--sm-disable", "--config-file", rc],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(wm)
        try:
            wait_for("the window manager", lambda: wm.poll() is None and self.wm_name())
        except AssertionError:
            raise DesktopUnavailable("openbox did not start")
        launcher = "/usr/libexec/at-spi-bus-launcher"
        if os.path.exists(launcher):
            self.procs.append(subprocess.Popen([launcher, "--launch-immediately"],
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))

    def wm_name(self):
        check = self.root.get_full_property(self.atom("_NET_SUPPORTING_WM_CHECK"), Xatom.WINDOW)
        if not check:
            return None
        win = self.x.create_resource_object("window", check.value[0])
        name = win.get_full_property(self.atom("_NET_WM_NAME"), 0)
        return name.value if name else None

    def atom(self, name):
        return self.x.intern_atom(name)

    def stop(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)


OPENBOX_RC = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <keyboard>
    <keybind key="A-F4"><action name="Close"/></keybind>
    <keybind key="A-space"><action name="ShowMenu"><menu>client-menu</menu></action></keybind>
  </keyboard>
  <mouse>
    <context name="Titlebar">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="DoubleClick"><action name="ToggleMaximize"/></mousebind>
    </context>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Right" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
</openbox_config>
"""

_desktop = None
_unavailable = None


def desktop():
    """The shared desktop, started by the first case that needs it."""
    global _desktop, _unavailable
    if _unavailable is not None:
        raise _unavailable
    if _desktop is None:
        candidate = Desktop()
        try:
            candidate.start()
        except DesktopUnavailable as error:
            candidate.stop()
            _unavailable = error
            raise
        _desktop = candidate
    return _desktop


def read_hive(folder):
    """The values of the hive file: {section: {name: value}}, dwords as ints."""
    path = os.path.join(folder, "marlu32", "registry.reg")
    if not os.path.exists(path):
        return {}
    with open(path, "rb") as source:
        raw = source.read()
    text = raw.decode("utf-16") if raw[:2] in (b"\xff\xfe", b"\xfe\xff") else raw.decode("utf-8", "replace")
    sections, current = {}, None
    for line in text.splitlines():
        match = re.match(r"\[.*\\([^\\\]]+)\]$", line)
        if match:
            current = sections.setdefault(match.group(1), {})
            continue
        match = re.match(r'"((?:[^"\\]|\\.)*)"=(.*)$', line)
        if match and current is not None:
            name, value = match.group(1), match.group(2)
            if value.startswith("dword:"):
                current[name] = int(value[6:], 16)
            elif value.startswith('"'):
                current[name] = re.sub(r"\\(.)", r"\1", value[1:-1])
            else:
                current[name] = value
    return sections


def stored_variables(folder):
    values = read_hive(folder).get("variables-deafult", {})
    names = {}
    for key, value in values.items():
        match = re.match(r"name-var-(\d+)$", key)
        if match:
            stored = values.get("var-" + match.group(1))
            if isinstance(stored, str) and stored.startswith("hex:"):  # a number: the double's bytes
                number = struct.unpack("<d", bytes(int(b, 16) for b in stored[4:].split(",")))[0]
                stored = "%.15g" % number
            names[value] = stored
    return names


def write_hive(folder, settings=None, variables=None):
    os.makedirs(os.path.join(folder, "marlu32"), exist_ok=True)
    lines = ["REGEDIT4", ""]
    if settings:
        lines.append("[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\Settings]")
        for name, value in settings.items():
            lines.append('"%s"=%s' % (name, "dword:%08x" % value if isinstance(value, int) else '"%s"' % value))
        lines.append("")
    if variables:
        lines.append("[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\variables-deafult]")
        lines.append('"00-summary"=dword:%08x' % len(variables))
        for i, (name, value) in enumerate(variables.items()):
            lines += ['"name-var-%d"="%s"' % (i, name), '"type-var-%d"=dword:00000001' % i, '"var-%d"="%s"' % (i, value)]
        lines.append("")
    with open(os.path.join(folder, "marlu32", "registry.reg"), "w", newline="") as out:
        out.write("\r\n".join(lines))


class App:
    """One run of marlu32 on the shared desktop."""

    def __init__(self, desk, config, lang="C.UTF-8", scale=None, env=None, focused=True):
        self.desk, self.config = desk, config
        environment = dict(os.environ)
        for name in ("QT_QPA_PLATFORM", "LANGUAGE", "LC_MESSAGES"):
            environment.pop(name, None)
        environment.update({"XDG_CONFIG_HOME": config, "LC_ALL": lang, "LANG": lang,
                            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1",
                            "QT_QPA_PLATFORM": "xcb", "NO_AT_BRIDGE": "0"})
        if scale:
            environment["QT_SCALE_FACTOR"] = str(scale)
        environment.update(env or {})
        with open(os.path.join(config, "stderr.txt"), "a") as errors:
            self.proc = subprocess.Popen([MARLU], env=environment, stdout=subprocess.DEVNULL, stderr=errors)
        self.pid = self.proc.pid
        self.window = wait_for("the main window", lambda: self.find_window(mapped=focused))
        self.acc = wait_for("the accessible application", self.find_accessible)
        if focused:
            wait_for("the main window to have the focus", self.has_focus)

    # ---- X side ----
    def client_windows(self):
        prop = self.desk.root.get_full_property(self.desk.atom("_NET_CLIENT_LIST"), Xatom.WINDOW)
        result = []
        for wid in (prop.value if prop else []):
            win = self.desk.x.create_resource_object("window", wid)
            try:
                pid = win.get_full_property(self.desk.atom("_NET_WM_PID"), Xatom.CARDINAL)
            except Exception:
                continue
            if pid and pid.value[0] == self.pid:
                result.append(win)
        return result

    def find_window(self, mapped=False, title=None):
        for win in self.client_windows():
            name = self.title_of(win)
            if title is None and not name.startswith("Marlu"):
                continue
            if title is not None and name != title:
                continue
            if mapped and win.get_attributes().map_state != X.IsViewable:
                continue
            return win
        return None

    def title_of(self, win):
        try:
            name = win.get_full_property(self.desk.atom("_NET_WM_NAME"), self.desk.atom("UTF8_STRING"))
        except Exception:
            return ""
        return name.value.decode("utf-8") if name else ""

    def windows_titles(self, mapped=True):
        out = []
        for win in self.client_windows():
            try:
                if mapped and win.get_attributes().map_state != X.IsViewable:
                    continue
            except Exception:
                continue
            out.append(self.title_of(win))
        return out

    def active_window(self):
        prop = self.desk.root.get_full_property(self.desk.atom("_NET_ACTIVE_WINDOW"), Xatom.WINDOW)
        return prop.value[0] if prop and len(prop.value) else 0

    def has_focus(self, win=None):
        return self.active_window() == (win or self.window).id

    def geometry(self, win=None):
        """The client area on the screen: x, y, width, height."""
        win = win or self.window
        g = win.get_geometry()
        pos = win.translate_coords(self.desk.root, 0, 0)
        return (-pos.x, -pos.y, g.width, g.height)

    def frame_extents(self, win=None):
        prop = (win or self.window).get_full_property(self.desk.atom("_NET_FRAME_EXTENTS"), Xatom.CARDINAL)
        return tuple(prop.value) if prop else (0, 0, 0, 0)

    def wm_state(self, win=None):
        prop = (win or self.window).get_full_property(self.desk.atom("_NET_WM_STATE"), Xatom.ATOM)
        names = set()
        for atom in (prop.value if prop else []):
            names.add(self.desk.x.get_atom_name(atom))
        return names

    def maximized(self):
        return {"_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_MAXIMIZED_VERT"} <= self.wm_state()

    def iconic(self, win=None):
        prop = (win or self.window).get_full_property(self.desk.atom("WM_STATE"), self.desk.atom("WM_STATE"))
        return bool(prop) and prop.value[0] == 3

    def normal(self, win=None):
        """Mapped in the normal state (WM_STATE NormalState)."""
        prop = (win or self.window).get_full_property(self.desk.atom("WM_STATE"), self.desk.atom("WM_STATE"))
        return bool(prop) and prop.value[0] == 1 and (win or self.window).get_attributes().map_state == X.IsViewable

    def stacking(self):
        """The client windows from the bottom up, as the window manager stacks them."""
        prop = self.desk.root.get_full_property(self.desk.atom("_NET_CLIENT_LIST_STACKING"), Xatom.WINDOW)
        return list(prop.value) if prop else []

    def send_wm_message(self, message, data, win=None):
        win = win or self.window
        event = protocol.event.ClientMessage(window=win, client_type=self.desk.atom(message),
                                             data=(32, (data + [0] * 5)[:5]))
        self.desk.root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        self.desk.x.flush()

    def wm_close(self, win=None):
        """The window manager's close, as its frame button sends it."""
        self.send_wm_message("_NET_CLOSE_WINDOW", [X.CurrentTime, 2], win)

    def wm_maximize(self):
        add = 1
        self.send_wm_message("_NET_WM_STATE", [add, self.desk.atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                                               self.desk.atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 2])

    def wm_minimize(self, win=None):
        self.send_wm_message("WM_CHANGE_STATE", [3], win)

    def wm_activate(self, win=None):
        self.send_wm_message("_NET_ACTIVE_WINDOW", [2, X.CurrentTime, 0], win)

    # ---- input through XTest ----
    def keys(self, *names, delay=20):
        subprocess.run(["xdotool", "key", "--delay", str(delay)] + list(names), check=True)

    def type(self, text, delay=12):
        subprocess.run(["xdotool", "type", "--delay", str(delay), "--", text], check=True)

    def click(self, x, y, button=1, repeat=1):
        # The move and the clicks go through one connection, in order; (xdotool's
        # --sync would wait for ever when the pointer is already there).
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "--repeat", str(repeat),
                        "--delay", "60", str(button)], check=True)

    def click_widget(self, acc, button=1, repeat=1, dx=None, dy=None):
        e = acc.get_extents(Atspi.CoordType.SCREEN)
        self.click(e.x + (e.width // 2 if dx is None else dx), e.y + (e.height // 2 if dy is None else dy),
                   button, repeat)

    # ---- accessibility ----
    def find_accessible(self):
        top = Atspi.get_desktop(0)
        for i in range(top.get_child_count()):
            app = top.get_child_at_index(i)
            try:
                if app is not None and app.get_process_id() == self.pid:
                    return app
            except Exception:
                continue
        return None

    def frames(self):
        self.acc.clear_cache()
        return [self.acc.get_child_at_index(i) for i in range(self.acc.get_child_count())]

    def frame(self, title=None):
        for f in self.frames():
            if f is None:
                continue
            name = f.get_name()
            if (title is None and name.startswith("Marlu")) or name == title:
                return f
        return None

    def descendants(self, root, role=None, name=None):
        found = []

        def walk(node, depth):
            if node is None or depth > 12:
                return
            try:
                if (role is None or node.get_role() == role) and (name is None or node.get_name() == name):
                    found.append(node)
                for i in range(node.get_child_count()):
                    walk(node.get_child_at_index(i), depth + 1)
            except Exception:
                return
        walk(root, 0)
        return found

    def main_frame(self):
        return wait_for("the main window's accessible", lambda: self.frame())

    def input_box(self, frame=None):
        return self.descendants(frame or self.main_frame(), Atspi.Role.TEXT)[0]

    def input_text(self):
        return Atspi.Text.get_text(self.input_box(), 0, -1)

    def caret(self):
        return Atspi.Text.get_caret_offset(self.input_box())

    def history_list(self):
        for lst in self.descendants(self.main_frame(), Atspi.Role.LIST):
            if lst.get_parent().get_role() != Atspi.Role.COMBO_BOX:
                return lst
        raise AssertionError("no history list")

    def history(self):
        return [r.get_name() for r in self.descendants(self.history_list(), Atspi.Role.LIST_ITEM)]

    def open_menu(self):
        """The pop-up menu window on the screen, if one is."""
        for win in self.desk.root.query_tree().children:
            try:
                attributes = win.get_attributes()
                if attributes.map_state != X.IsViewable or not attributes.override_redirect:
                    continue
                pid = win.get_full_property(self.desk.atom("_NET_WM_PID"), Xatom.CARDINAL)
            except Exception:
                continue
            if pid and pid.value[0] == self.pid:
                return win
        return None

    def vars_view(self):
        frame = self.main_frame()
        for role in (Atspi.Role.TREE_TABLE, Atspi.Role.TABLE, Atspi.Role.TREE):
            found = self.descendants(frame, role)
            if found:
                return found[0]
        raise AssertionError("no variable list")

    def variable_rows(self):
        """The variable list's rows as (name, value, selected)."""
        view = self.vars_view()
        rows = []
        n = Atspi.Table.get_n_rows(view)
        for r in range(n):
            name = Atspi.Table.get_accessible_at(view, r, 0)
            value = Atspi.Table.get_accessible_at(view, r, 1)
            rows.append((name.get_name(), value.get_name() if value else "",
                         Atspi.Table.is_row_selected(view, r)))
        return rows

    def focused(self, frame=None):
        """The control of frame that has the keyboard focus."""
        for node in self.descendants(frame or self.main_frame()):
            if node.get_state_set().contains(Atspi.StateType.FOCUSED):
                return node
        return None

    def combo_text(self, index, frame=None):
        """The shown item of the frame's combo box number index."""
        return self.descendants(frame or self.main_frame(), Atspi.Role.COMBO_BOX)[index].get_name()

    def texts(self, frame):
        return [Atspi.Text.get_text(t, 0, -1) for t in self.descendants(frame, Atspi.Role.TEXT)]

    def button(self, text, frame=None):
        for b in self.descendants(frame or self.main_frame(), Atspi.Role.PUSH_BUTTON):
            if b.get_name().replace("&", "") == text:
                return b
        raise AssertionError("no button %r" % text)

    def wait_text(self, expected, what=None):
        return wait_for(what or "the input box to show %r" % expected, lambda: self.input_text() == expected)

    def wait_dialog(self, title):
        win = wait_for("the window %r" % title, lambda: self.find_window(mapped=True, title=title))
        wait_for("the window %r to have the focus" % title, lambda: self.has_focus(win))
        return win

    def wait_closed(self, what="the program to end"):
        wait_for(what, lambda: self.proc.poll() is not None)
        return self.proc.returncode

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


class DesktopCase(unittest.TestCase):
    """Each case on a configuration folder of its own."""

    def setUp(self):
        try:
            self.desk = desktop()
        except DesktopUnavailable as error:
            if IN_CI:
                raise AssertionError("the desktop cannot start in CI: %s" % error)
            raise unittest.SkipTest(str(error))
        self.config = tempfile.mkdtemp(prefix="cfg-", dir=self.desk.tmp)
        self.apps = []

    def tearDown(self):
        for app in self.apps:
            app.close()
        shutil.rmtree(self.config, ignore_errors=True)

    def start(self, **kwargs):
        app = App(self.desk, self.config, **kwargs)
        self.apps.append(app)
        return app

    def hive(self):
        return read_hive(self.config)


def main():
    if not MARLU or not os.access(MARLU, os.X_OK):
        print("MARLU_GUI does not name the marlu32 program", file=sys.stderr)
        sys.exit(2)
    try:
        result = unittest.main(module="__main__", exit=False, verbosity=2).result
    finally:
        if _desktop is not None:
            _desktop.stop()
    if result.skipped and not result.failures and not result.errors and result.testsRun == len(result.skipped):
        sys.exit(77)
    sys.exit(0 if result.wasSuccessful() else 1)
