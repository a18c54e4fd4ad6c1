#!/usr/bin/python3
"""The calculator window on a real desktop, case by case.  Run through
run-desktop (which gives it a session bus); one class per argument."""
import os
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import Atspi, DesktopCase, main, stored_variables, wait_for, write_hive  # noqa: E402

PICKER = "Dialog"
DEFINITION = "Expression Definition"


class Placement(DesktopCase):
    """What the window stores of its placement, and how it comes back."""

    def forget_hive(self):
        path = os.path.join(self.config, "marlu32", "registry.reg")
        if os.path.exists(path):
            os.remove(path)

    def outer(self, app):
        x, y, w, h = app.geometry()
        left, right, top, bottom = app.frame_extents()
        return (x - left, y - top, w + left + right, h + top + bottom)

    def test_the_window_keeps_its_size_over_starts(self):
        for scale in (None, 2):
            with self.subTest(scale=scale):
                sizes, stored = [], []
                for _ in range(3):
                    app = self.start(scale=scale)
                    wait_for("the frame", lambda: app.frame_extents() != (0, 0, 0, 0))
                    sizes.append(app.geometry()[2:])
                    app.keys("alt+F4")
                    self.assertEqual(app.wait_closed(), 0)
                    stored.append(self.hive()["Settings"]["WindowPos"])
                self.assertEqual(len(set(sizes)), 1, sizes)
                self.assertEqual(len(set(stored)), 1, stored)
                os.remove(os.path.join(self.config, "marlu32", "registry.reg"))

    def test_a_stored_normal_rectangle_is_met_exactly(self):
        write_hive(self.config, {"WindowPos": "0,1,-1,-1,-1,-1,100,80,760,520"})
        app = self.start()
        wait_for("the window at the stored rectangle", lambda: self.outer(app) == (100, 80, 660, 440))
        app.keys("alt+F4")
        app.wait_closed()
        self.assertEqual(self.hive()["Settings"]["WindowPos"], "0,1,-1,-1,-1,-1,100,80,760,520")

    def test_the_minimized_and_maximized_states_come_back(self):
        for state, request, check in (("2", "wm_minimize", "iconic"),
                                      ("3", "wm_maximize", "maximized")):
            for scale in (None, 2):
                with self.subTest(state=state, scale=scale):
                    self.forget_hive()
                    app = self.start(scale=scale)
                    wait_for("the frame", lambda: app.frame_extents() != (0, 0, 0, 0))
                    normal = self.outer(app)
                    getattr(app, request)()
                    wait_for("the window to be %s" % check, getattr(app, check))
                    app.wm_close()
                    self.assertEqual(app.wait_closed(), 0)
                    stored = self.hive()["Settings"]["WindowPos"].split(",")
                    self.assertEqual(stored[1], state)
                    # Stored in the program's own (device-independent) pixels.
                    left, top, right, bottom = map(int, stored[6:])
                    ratio = scale or 1
                    for got, want in zip((left, top, right - left, bottom - top), normal):
                        self.assertLessEqual(abs(got - want / ratio), 1, (stored, normal))
                    again = self.start(scale=scale, focused=False)
                    wait_for("the next run to be %s" % check, getattr(again, check))
                    again.wm_close()
                    self.assertEqual(again.wait_closed(), 0)
                    self.assertEqual(self.hive()["Settings"]["WindowPos"].split(","), stored)

    def test_maximized_the_controls_follow_the_frame(self):
        app = self.start()
        box = app.input_box()
        before = box.get_extents(Atspi.CoordType.WINDOW)
        app.wm_maximize()
        wait_for("the window to be maximized", lambda: "_NET_WM_STATE_MAXIMIZED_HORZ" in app.wm_state())
        x, y, w, h = app.geometry()

        def anchored():
            e = app.input_box().get_extents(Atspi.CoordType.WINDOW)
            history = app.history_list().get_extents(Atspi.CoordType.WINDOW)
            return e.x + e.width > w - 20 and history.y + history.height > h - 20
        wait_for("the input box and history to follow the maximized frame", anchored)
        self.assertEqual(app.input_box().get_extents(Atspi.CoordType.WINDOW).x, before.x)
        app.keys("alt+F4")
        app.wait_closed()


class Closing(DesktopCase):
    """Every close request saves; a modal window open does not stop it."""

    def start_with_variable(self):
        app = self.start()
        app.type("keepme=42")
        app.keys("Return")
        app.wait_text("42")
        return app

    def test_each_close_request_saves(self):
        for how in ("frame", "alt+F4", "SIGTERM", "SIGHUP", "SIGINT"):
            with self.subTest(how=how):
                app = self.start_with_variable()
                if how == "frame":
                    app.wm_close()
                elif how == "alt+F4":
                    app.keys("alt+F4")
                else:
                    app.proc.send_signal(getattr(signal, how))
                self.assertEqual(app.wait_closed(), 0)
                self.assertEqual(stored_variables(self.config).get("keepme"), "42")
                os.remove(os.path.join(self.config, "marlu32", "registry.reg"))



class ClosingModal(Closing):
    """A close request of the session (a signal) while a modal window is open
    ends that window as its Cancel, then closes and saves."""

    test_each_close_request_saves = None

    def test_a_close_request_ends_the_modal_window_and_saves(self):
        openers = {
            "definition dialog": (lambda app: app.keys("alt+d"), DEFINITION),
            "picker": (lambda app: app.keys("alt+f"), PICKER),
            "message box": (lambda app: (app.type("1+"), app.keys("Return")), "Marlu32"),
            "variable menu": (lambda app: (app.click_widget(app.vars_view(), button=3)), None),
        }
        for what, (open_it, title) in openers.items():
            for how in ("SIGTERM", "SIGHUP") if what == "definition dialog" else ("SIGTERM",):
                with self.subTest(what=what, how=how):
                    app = self.start_with_variable()
                    open_it(app)
                    if title:
                        modal = app.wait_dialog(title)
                    else:
                        modal = wait_for("the menu", app.open_menu)
                    app.proc.send_signal(getattr(signal, how))
                    self.assertEqual(app.wait_closed(), 0)
                    self.assertEqual(stored_variables(self.config).get("keepme"), "42")
                    os.remove(os.path.join(self.config, "marlu32", "registry.reg"))
                    del modal


class Picker(DesktopCase):
    """The function picker's template lands at the caret it leaves."""

    def choose(self, app, name):
        app.wait_dialog(PICKER)
        app.type(name)
        wait_for("%s chosen" % name, lambda: any(
            item.get_name() == name and item.get_state_set().contains(Atspi.StateType.SELECTED)
            for item in app.descendants(app.frame(PICKER), Atspi.Role.LIST_ITEM)))
        app.keys("Return")
        wait_for("the main window to have the focus back", app.has_focus)

    def test_the_caret_stays_where_the_template_put_it(self):
        app = self.start()
        app.type("a = 4")
        app.keys("Return")
        app.wait_text("4")
        app.keys("alt+f")
        self.choose(app, "sqrt")
        app.wait_text("sqrt()")
        app.type("16")
        app.wait_text("sqrt(16)")
        app.keys("Escape")
        app.wait_text("")
        app.keys("alt+f")
        self.choose(app, "pow")
        app.wait_text("pow(,)")
        app.type("2")
        app.wait_text("pow(2,)")

    def test_from_the_definition_dialog(self):
        app = self.start()
        app.keys("alt+d")
        app.wait_dialog(DEFINITION)
        app.type("y")
        app.keys("alt+e")
        app.keys("alt+f")
        self.choose_in(app, "sqrt")
        app.type("9")
        dialog = app.frame(DEFINITION)
        wait_for("the expression box to show sqrt(9)",
                 lambda: any(Atspi.Text.get_text(t, 0, -1) == "sqrt(9)" for t in app.descendants(dialog, Atspi.Role.TEXT)))

    def choose_in(self, app, name):
        app.wait_dialog(PICKER)
        app.type(name)
        app.keys("Return")
        app.wait_dialog(DEFINITION)


class VariableList(DesktopCase):
    def names(self, app):
        return [r[0] for r in app.variable_rows()]

    def test_delete_leaves_no_row_selected(self):
        write_hive(self.config, variables={"a1": "1", "a2": "2", "a3": "3"})
        app = self.start()
        wait_for("the rows", lambda: "a3" in self.names(app))
        cell = Atspi.Table.get_accessible_at(app.vars_view(), self.names(app).index("a1"), 0)
        app.click_widget(cell, button=3)
        wait_for("the menu", app.open_menu)
        app.keys("t")
        wait_for("a1 deleted", lambda: "a1" not in self.names(app))
        self.assertFalse(any(r[2] for r in app.variable_rows()), app.variable_rows())
        # From the keyboard now: Delete is grayed, so its mnemonic does nothing.
        app.keys("shift+F10")
        wait_for("the menu again", app.open_menu)
        app.keys("t")
        app.keys("Escape")
        wait_for("the menu to close", lambda: not app.open_menu())
        self.assertEqual([n for n in self.names(app) if n.startswith("a")], ["a2", "a3"])


class Paste(DesktopCase):
    def paste(self, app, text):
        clip = subprocess.Popen(["xclip", "-selection", "clipboard", "-i", "-quiet"], stdin=subprocess.PIPE,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        clip.stdin.write(text.encode())
        clip.stdin.close()
        self.addCleanup(lambda: (clip.terminate(), clip.wait()))
        wait_for("the clipboard", lambda: subprocess.run(["xclip", "-selection", "clipboard", "-o"],
                                                         capture_output=True).stdout == text.encode())
        app.keys("ctrl+v")

    def test_a_long_paste_is_taken_whole(self):
        app = self.start()
        line = "+".join(["1"] * 20000)
        self.paste(app, line)
        wait_for("the whole line in the box", lambda: len(app.input_text()) == len(line))
        app.keys("Return")
        app.wait_text("20000")

    def test_a_pasted_line_break_ends_the_line(self):
        app = self.start()
        self.paste(app, "1+2\n")
        app.wait_text("1+2")
        app.keys("Return")
        app.wait_text("3")
        self.assertEqual(app.history(), ["1+2 → 3"])


class Shortcuts(DesktopCase):
    """Button mnemonics act in the order the keys were typed."""

    def test_mnemonics_act_in_typing_order(self):
        app = self.start()
        for before, key, after, expected in (("123", "alt+b", "4", "124"), ("999", "alt+c", "5", "5")):
            with self.subTest(key=key):
                app.keys("Escape")
                app.wait_text("")
                app.type(before, delay=40)
                app.keys(key, delay=40)
                app.type(after, delay=40)
                app.wait_text(expected)

    def test_held_backspace_deletes_one_per_repeat(self):
        app = self.start()
        app.type("1234567890")
        app.wait_text("1234567890")
        app.keys(*(["alt+b"] * 10), delay=30)
        app.wait_text("")

    def test_a_name_typed_after_alt_d_goes_to_the_dialog(self):
        app = self.start()
        subprocess.run(["xdotool", "key", "--delay", "30", "alt+d", "q", "w"], check=True)
        app.wait_dialog(DEFINITION)
        dialog = app.frame(DEFINITION)
        wait_for("the name in the dialog", lambda: any(
            Atspi.Text.get_text(t, 0, -1) == "qw" for t in app.descendants(dialog, Atspi.Role.TEXT)))
        self.assertEqual(app.input_text(), "")


if __name__ == "__main__":
    main()
