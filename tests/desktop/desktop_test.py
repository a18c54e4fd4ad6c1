#!/usr/bin/python3
"""The calculator window on a real desktop, case by case.  Run through
run-desktop (which gives it a session bus); one class per argument."""
import os
import signal
import subprocess
import sys
import time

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
                self.forget_hive()
                app = self.start(scale=scale)
                app.keys("alt+F4")
                self.assertEqual(app.wait_closed(), 0)
                stored = self.hive()["Settings"]["WindowPos"]
                left, top, right, bottom = map(int, stored.split(",")[6:])
                ratio = scale or 1
                for _ in range(2):
                    app = self.start(scale=scale)

                    def at_stored():  # in the window system's pixels
                        x, y, w, h = self.outer(app)
                        return all(abs(got - want * ratio) <= ratio for got, want in
                                   zip((x, y, w, h), (left, top, right - left, bottom - top)))
                    wait_for("the stored outer rectangle %s" % stored, at_stored)
                    app.keys("alt+F4")
                    self.assertEqual(app.wait_closed(), 0)
                    self.assertEqual(self.hive()["Settings"]["WindowPos"], stored)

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
                    asked = [time.monotonic()]

                    def reached():
                        # A request the busy window manager has not acted on
                        # in two seconds is asked again.
                        if getattr(app, check)():
                            return True
                        if time.monotonic() - asked[0] > 2:
                            getattr(app, request)()
                            asked[0] = time.monotonic()
                        return False
                    wait_for("the window to be %s" % check, reached)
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


class ModalMinimize(DesktopCase):
    """A modal window and the window it blocks are minimized and restored
    together; restored, the modal window is on top and has the focus."""

    OPENERS = {
        "definition dialog": (lambda app: app.keys("alt+d"), DEFINITION, "Escape"),
        "picker": (lambda app: app.keys("alt+f"), PICKER, "Escape"),
        "message box": (lambda app: (app.type("1+"), app.keys("Return")), "Marlu32", "Return"),
        "picker over the definition dialog": (lambda app: (app.keys("alt+d"), app.wait_dialog(DEFINITION),
                                                           app.keys("alt+f")), PICKER, "Escape Escape"),
    }

    def test_minimized_and_restored_together(self):
        for what, (open_it, title, close_key) in self.OPENERS.items():
            for restore in ("main window", "modal window"):
                with self.subTest(what=what, restore=restore):
                    app = self.start()
                    open_it(app)
                    modal = app.wait_dialog(title)
                    wait_for("the frame of %s" % what, lambda: app.frame_extents(modal) != (0, 0, 0, 0))
                    shown = [w for w in app.client_windows() if app.normal(w)]
                    self.assertEqual(len(shown), 3 if "over" in what else 2)
                    app.wm_minimize(modal)
                    wait_for("all windows minimized", lambda: all(app.iconic(w) for w in shown))
                    app.wm_activate(app.window if restore == "main window" else modal)
                    wait_for("all windows back", lambda: all(app.normal(w) for w in shown))
                    wait_for("the %s to have the focus" % what, lambda: app.has_focus(modal))
                    stack = app.stacking()
                    self.assertGreater(stack.index(modal.id), stack.index(app.window.id))
                    app.keys(*close_key.split())
                    wait_for("the main window to have the focus again", app.has_focus)
                    self.assertTrue(app.normal())
                    app.close()

    def test_the_main_window_minimized_takes_its_modal_window_along(self):
        app = self.start()
        app.keys("alt+d")
        modal = app.wait_dialog(DEFINITION)
        app.wm_minimize()
        wait_for("both windows minimized", lambda: app.iconic(modal) and app.iconic())
        app.wm_activate()
        wait_for("both windows back", lambda: app.normal(modal) and app.normal())
        wait_for("the dialog to have the focus", lambda: app.has_focus(modal))
        app.type("q")
        wait_for("the key in the dialog", lambda: "q" in app.texts(app.frame(DEFINITION)))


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
        subprocess.run(["xdotool", "key", "--delay", "40", "alt+d", "q", "w"], check=True)
        app.wait_dialog(DEFINITION)
        wait_for("the name in the dialog", lambda: "qw" in app.texts(app.frame(DEFINITION)))
        self.assertEqual(app.input_text(), "")


class Keyboard(DesktopCase):
    """The main window's keys, with the focus where the window manager puts it."""

    def focus_is(self, app, role, index=0):
        def check():
            f = app.focused()
            return f is not None and f.get_role() == role and \
                app.descendants(app.main_frame(), role).index(f) == index if f is not None and \
                f in app.descendants(app.main_frame(), role) else False
        return check

    def test_the_mnemonics_of_the_labels_move_the_focus(self):
        app = self.start()
        for key, role, index in (("alt+p", Atspi.Role.COMBO_BOX, 0), ("alt+o", Atspi.Role.COMBO_BOX, 1),
                                 ("alt+i", Atspi.Role.TEXT, 0)):
            with self.subTest(key=key):
                app.keys(key)
                wait_for("the focus after %s" % key, lambda: (lambda f: f is not None and f.get_role() == role and
                         f.get_extents(Atspi.CoordType.SCREEN).x == app.descendants(app.main_frame(), role)[index]
                         .get_extents(Atspi.CoordType.SCREEN).x)(app.focused()))

    def test_enter_and_ctrl_m_calculate_and_esc_empties_from_each_control(self):
        app = self.start()
        app.type("6*7")
        app.keys("Return")
        app.wait_text("42")
        app.type("2**10")
        app.keys("ctrl+m")
        app.wait_text("1024")
        self.assertEqual(app.history()[:2], ["2**10 → 1024", "6*7 → 42"])
        for focus_key in ("alt+i", "alt+p", "alt+o", "Tab"):
            with self.subTest(focus=focus_key):
                app.keys("alt+i")
                app.type("1+1")
                app.wait_text("1+1")
                app.keys(focus_key, "Escape")
                app.wait_text("")
                self.assertTrue(app.has_focus())
        self.assertIsNone(app.proc.poll())

    def test_the_base_keys_set_both_bases_and_show_the_result_again(self):
        app = self.start()
        app.type("255")
        app.keys("Return")
        app.wait_text("255")
        for key, shown, line in (("F5", "16進", "255 → 0xFF"), ("F8", " 2進", "255 → 1111_1111"),
                                 ("F6", "10進", "255 → 255")):
            with self.subTest(key=key):
                app.keys(key)
                wait_for("both boxes on %s" % shown, lambda: app.combo_text(0) == shown and app.combo_text(1) == shown)
                wait_for("the history line %s" % line, lambda: app.history()[0] == line)
        app.keys("alt+F4")
        app.wait_closed()
        settings = self.hive()["Settings"]
        self.assertEqual((settings["Base in"], settings["Base out"]), (10, 10))

    def test_the_menu_keys_open_each_lists_menu(self):
        write_hive(self.config, variables={"v": "5"})
        app = self.start()
        app.type("1+2")
        app.keys("Return")
        app.wait_text("3")
        history = app.history_list()
        # Each click lands somewhere else on the row: two on one spot would be
        # a double click.
        for n, key in enumerate(("shift+F10", "Menu")):
            with self.subTest(list="history", key=key):
                app.click_widget(history.get_child_at_index(0), dx=10 + 30 * n)
                app.keys(key)
                wait_for("the history menu", app.open_menu)
                app.keys("c")  # Copy to Input box
                wait_for("the menu to close", lambda: not app.open_menu())
                app.wait_text("1+2")
                app.keys("alt+i", "Escape")
                app.wait_text("")
        for n, key in enumerate(("shift+F10", "Menu")):
            with self.subTest(list="variables", key=key):
                cell = Atspi.Table.get_accessible_at(app.vars_view(), [r[0] for r in app.variable_rows()].index("v"), 0)
                app.click_widget(cell, dx=5 + 15 * n)
                app.keys(key)
                wait_for("the variable menu", app.open_menu)
                app.keys("n")  # Insert name of variable
                wait_for("the menu to close", lambda: not app.open_menu())
                app.wait_text("v ")
                app.keys("alt+i", "Escape")
                app.wait_text("")

    def test_double_clicks_on_both_lists(self):
        write_hive(self.config, variables={"width": "8"})
        app = self.start()
        app.type("3*3")
        app.keys("Return")
        app.wait_text("9")
        app.keys("BackSpace")
        app.wait_text("")
        app.click_widget(app.history_list().get_child_at_index(0), repeat=2)
        app.wait_text("3*3")
        app.keys("alt+i", "End", "plus")
        app.wait_text("3*3+")
        cell = Atspi.Table.get_accessible_at(app.vars_view(), [r[0] for r in app.variable_rows()].index("width"), 0)
        app.click_widget(cell, repeat=2)
        app.wait_text("3*3+width ")
        app.keys("Return")
        app.wait_text("17")

    def test_the_japanese_window(self):
        app = self.start(lang="ja_JP.UTF-8")
        self.assertEqual(app.main_frame().get_name(), "Marlu参拾弐号")
        for text in ("1文字削除(B)", "関数(F) ▼", "計算(Enter)", "新規の式(D)...", "式の編集(E)..."):
            app.button(text)
        app.type("1+")
        app.keys("Return")
        box = wait_for("the message box", lambda: app.find_window(mapped=True, title="Marlu参拾弐号")
                       if len(app.windows_titles()) == 2 else None)
        del box
        app.keys("Return")
        wait_for("one window again", lambda: len(app.windows_titles()) == 1 and app.has_focus())
        app.wait_text("1+")
        app.keys("alt+d")
        app.wait_dialog("式の定義")
        app.keys("Escape")
        wait_for("the main window again", app.has_focus)


class Bases(DesktopCase):
    """A base chosen in either combo box counts once, however it was chosen."""

    WAYS = ("open list, Down, Enter", "open list, click", "closed box, Down")

    def combo(self, app, index):
        return app.descendants(app.main_frame(), Atspi.Role.COMBO_BOX)[index]

    def open_list(self, app, index):
        app.click_widget(self.combo(app, index))
        return wait_for("the open list", app.open_menu)

    def choose(self, app, index, how, text):
        """Moves the box number index from 10進 to the next item, text."""
        if how == "open list, Down, Enter":
            self.open_list(app, index)
            app.keys("Down", "Return")
        elif how == "open list, click":
            popup = self.open_list(app, index)
            # The list opens with the box's item under the pointer; the next
            # item is one row further down.
            x, y = app.desk.root.query_pointer().root_x, app.desk.root.query_pointer().root_y
            rows = self.combo(app, index).get_child_at_index(0).get_child_count() or 3
            row = popup.get_geometry().height // rows
            app.click(x, y + row)
        elif how == "closed box, Down":
            app.keys("alt+o" if index == 1 else "alt+p", "Down")
        wait_for("the list to close", lambda: not app.open_menu())
        wait_for("the box to show %r" % text, lambda: app.combo_text(index) == text)

    def listen(self):
        """An assistive technology's event listener: with one on the bus, Qt
        hands every key to the registry first and delivers it again when the
        registry has answered."""
        listener = Atspi.EventListener.new(lambda event: None)
        listener.register("object:state-changed:focused")
        self.addCleanup(lambda: listener.deregister("object:state-changed:focused"))

    def each_way(self, check):
        for listening in (False, True):
            if listening:
                self.listen()
            for how in self.WAYS:
                with self.subTest(how=how, listening=listening):
                    check(how)

    def test_one_history_line_per_change_of_the_output_base(self):
        def check(how):
            app = self.start()
            app.type("2+3")
            app.keys("Return")
            app.wait_text("5")
            self.choose(app, 1, how, "16進")
            # F6 goes after anything the choice may still have queued.
            app.keys("F6")
            wait_for("the decimal line", lambda: app.history()[0] == "2+3 → 5" and len(app.history()) > 2)
            self.assertEqual(app.history(), ["2+3 → 5", "2+3 → 0x5", "2+3 → 5"])
            app.close()
        self.each_way(check)

    def test_choosing_the_base_shown_adds_no_line(self):
        self.listen()
        app = self.start()
        app.type("2+3")
        app.keys("Return")
        app.wait_text("5")
        self.open_list(app, 1)
        app.keys("Return")
        wait_for("the list to close", lambda: not app.open_menu())
        app.keys("F6")
        wait_for("the decimal line", lambda: len(app.history()) > 1)
        self.assertEqual(app.history(), ["2+3 → 5", "2+3 → 5"])  # the second from F6

    def test_the_input_base_chosen_applies_to_the_next_line(self):
        def check(how):
            app = self.start()
            self.choose(app, 0, how, "16進")
            self.assertEqual(app.history(), [])
            app.keys("alt+i")
            app.type("10")
            app.keys("Return")
            app.wait_text("0x10")
            self.assertEqual(app.history(), ["10 → 16"])
            app.close()
        self.each_way(check)


class Dialogs(DesktopCase):
    """The definition dialog and the picker, as the keyboard reaches them."""

    def dialog(self, app):
        return wait_for("the definition dialog", lambda: app.frame(DEFINITION))

    def test_the_definition_dialogs_mnemonics_and_refusals(self):
        write_hive(self.config, variables={"base": "2"})
        app = self.start()
        app.keys("alt+d")
        app.wait_dialog(DEFINITION)
        dialog = self.dialog(app)
        app.type("twice")
        wait_for("the name typed", lambda: "twice" in app.texts(dialog))
        app.keys("alt+e")
        app.type("twice*2")
        wait_for("the expression typed", lambda: "twice*2" in app.texts(dialog))
        app.keys("Return")  # a cycle: refused, the dialog stays, the expression selected
        app.wait_dialog("Marlu32")
        app.keys("Return")
        app.wait_dialog(DEFINITION)
        wait_for("the expression box to have the focus", lambda: app.focused(self.dialog(app)) is not None and
                 Atspi.Text.get_text(app.focused(self.dialog(app)), 0, -1) == "twice*2")
        expression = app.focused(self.dialog(app))
        selection = Atspi.Text.get_selection(expression, 0)
        self.assertEqual((selection.start_offset, selection.end_offset), (0, 7))
        app.keys("alt+n")
        app.type("2bad")
        app.keys("alt+e")
        app.type("base*2")  # replaces the selected expression
        app.keys("Return")
        app.wait_dialog("Marlu32")
        app.keys("Return")
        app.wait_dialog(DEFINITION)
        wait_for("the name box to have the focus", lambda: app.focused(self.dialog(app)) is not None and
                 app.focused(self.dialog(app)).get_role() == Atspi.Role.COMBO_BOX and
                 app.focused(self.dialog(app)).get_name() == "2bad")
        name_edit = app.descendants(app.focused(self.dialog(app)), Atspi.Role.TEXT)[0]
        selection = Atspi.Text.get_selection(name_edit, 0)
        self.assertEqual((selection.start_offset, selection.end_offset), (0, 4))
        app.keys("ctrl+a")
        app.type("dbl")
        app.keys("Return")
        wait_for("the main window again", app.has_focus)
        wait_for("dbl in the list", lambda: ("dbl", "4", False) in app.variable_rows())
        app.keys("alt+F4")
        app.wait_closed()
        self.assertIn("dbl", stored_variables(self.config))

    def test_reference_and_cancel(self):
        write_hive(self.config, variables={"a": "1"})
        app = self.start()
        app.keys("alt+d")
        app.wait_dialog(DEFINITION)
        app.type("half")
        app.keys("alt+e")
        app.type("a/2")
        app.keys("Return")
        wait_for("the main window again", app.has_focus)
        app.keys("alt+d")
        app.wait_dialog(DEFINITION)
        app.type("half")
        app.keys("alt+r")
        wait_for("the referenced expression", lambda: "a/2" in app.texts(self.dialog(app)))
        app.keys("Escape")
        wait_for("the main window again", app.has_focus)
        self.assertIn(("half", "0.5", False), app.variable_rows())

    def test_the_picker_over_a_selection_in_both_dialogs(self):
        app = self.start()
        app.type("1+22+3")
        app.keys("Left", "Left", "shift+Left", "shift+Left")  # selects "22"
        app.keys("alt+f")
        app.wait_dialog(PICKER)
        app.type("abs")
        app.keys("alt+o")
        wait_for("the main window again", app.has_focus)
        app.wait_text("1+abs()+3")
        app.type("5")
        app.wait_text("1+abs(5)+3")
        app.keys("alt+d")
        app.wait_dialog(DEFINITION)
        app.type("z")
        app.keys("alt+e")
        app.type("9*8")
        app.keys("shift+Left")  # selects "8"
        app.keys("alt+f")
        app.wait_dialog(PICKER)
        app.type("sqrt")
        app.keys("Return")
        app.wait_dialog(DEFINITION)
        app.type("4")
        wait_for("the template over the selection", lambda: "9*sqrt(4)" in app.texts(self.dialog(app)))
        app.keys("alt+f")
        app.wait_dialog(PICKER)
        app.keys("alt+c")  # closes, nothing inserted
        app.wait_dialog(DEFINITION)
        self.assertIn("9*sqrt(4)", app.texts(self.dialog(app)))


class Windows(DesktopCase):
    def test_two_windows_at_once_keep_their_own_variables(self):
        first = self.start()
        first.type("one=1")
        first.keys("Return")
        first.wait_text("1")
        second = self.start()
        second.type("two=2")
        second.keys("Return")
        second.wait_text("2")
        self.assertNotIn("two", [r[0] for r in first.variable_rows()])
        second.wm_close()
        self.assertEqual(second.wait_closed(), 0)
        first.wm_activate()
        wait_for("the first window to have the focus", first.has_focus)
        first.keys("alt+F4")
        self.assertEqual(first.wait_closed(), 0)
        stored = stored_variables(self.config)
        self.assertEqual(stored.get("one"), "1")


CLI = os.environ.get("MARLU_CLI", "")


class LiveMerge(DesktopCase):
    """What the terminal calculator saves while the window is open comes into
    the window's list in place, and the window's close loses nothing."""

    def cli(self, *lines):
        environment = dict(os.environ, XDG_CONFIG_HOME=self.config, LC_ALL="C.UTF-8")
        result = subprocess.run([CLI], input="".join(line + "\n" for line in lines), text=True,
                                env=environment, capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)

    def rows(self, app):
        return {name: value for name, value, _ in app.variable_rows()}

    def selected(self, app):
        return [name for name, _, selected in app.variable_rows() if selected]

    def wait_rows(self, app, what, **expected):
        def shown():
            rows = self.rows(app)
            return all(rows.get(name) == value if value is not None else name not in rows
                       for name, value in expected.items())
        wait_for(what, shown)

    def assert_quiet(self, app, history=()):
        """No message box, no history line but the window's own, the main
        window still active."""
        self.assertIsNone(app.find_window(mapped=True, title="Marlu32"))
        self.assertEqual(app.history(), list(history))
        self.assertTrue(app.has_focus())

    def test_changes_from_outside_while_idle_and_with_a_row_selected(self):
        self.cli("a = 1", "b = 2", "gone = 3")
        app = self.start()
        self.wait_rows(app, "the stored rows", a="1", b="2", gone="3")
        app.type("own=4")
        app.keys("Return")
        app.wait_text("4")
        app.keys("Escape")  # empties the input box
        app.type("rate*100")
        app.keys("Left", "Left")
        self.cli("a = 5", ":del gone", "c = 7", ":def d a*2")
        self.wait_rows(app, "the other program's changes", a="5", c="7", d="10", gone=None, own="4")
        self.assertEqual((app.input_text(), app.caret()), ("rate*100", 6))
        self.assertTrue(app.input_box().get_state_set().contains(Atspi.StateType.FOCUSED))
        self.assert_quiet(app, ["own=4 → 4"])
        # A selected row stays selected; a selected row deleted leaves none.
        view = app.vars_view()
        app.click_widget(Atspi.Table.get_accessible_at(view, list(self.rows(app)).index("b"), 0))
        wait_for("b selected", lambda: self.selected(app) == ["b"])
        self.cli("a = 6", "aa = 8")
        self.wait_rows(app, "a and aa", a="6", aa="8", d="12")
        self.assertEqual(self.selected(app), ["b"])
        self.cli(":del b")
        self.wait_rows(app, "b deleted", b=None)
        self.assertEqual(self.selected(app), [])
        self.assertIsNone(app.find_window(mapped=True, title="Marlu32"))
        app.keys("alt+F4")
        self.assertEqual(app.wait_closed(), 0)
        self.assertEqual(stored_variables(self.config),
                         {"a": "6", "aa": "8", "c": "7", "d": "a*2", "own": "4"})

    def test_a_cycle_closed_from_outside_shows_no_message(self):
        app = self.start()
        app.keys("alt+d")
        app.wait_dialog(DEFINITION)
        app.type("x")
        app.keys("alt+e")
        app.type("y+1")
        app.keys("Return")
        wait_for("the main window again", app.has_focus)
        self.wait_rows(app, "x", x="1")
        # The terminal calculator has no x yet (the window saves at its
        # close), so it takes the definition that closes the cycle here.
        self.cli(":def y x+1", "z = 3")
        wait_for("y and z", lambda: "y" in self.rows(app) and self.rows(app).get("z") == "3")
        self.assert_quiet(app)
        app.keys("alt+F4")
        self.assertEqual(app.wait_closed(), 0)
        self.assertEqual(stored_variables(self.config), {"x": "y+1", "y": "x+1", "z": "3"})

    def test_a_dialog_open_is_left_alone_and_sees_the_merge_once_reopened(self):
        self.cli("a = 1")
        app = self.start()
        self.wait_rows(app, "a", a="1")
        app.keys("alt+d")
        win = app.wait_dialog(DEFINITION)
        app.type("half")
        self.cli("a = 8", "newname = 2")
        # Long enough for a merge that did not wait (it comes within a
        # second): the dialog keeps its text and the focus, the list waits.
        time.sleep(1.5)
        dialog = wait_for("the definition dialog", lambda: app.frame(DEFINITION))
        self.assertIn("half", app.texts(dialog))
        self.assertTrue(app.has_focus(win))
        self.assertEqual(self.rows(app).get("a"), "1")
        app.keys("Escape")
        wait_for("the main window again", app.has_focus)
        self.wait_rows(app, "the merge after the dialog", a="8", newname="2")
        # The reopened dialog's name list holds the new name.
        app.keys("alt+d")
        app.wait_dialog(DEFINITION)
        dialog = wait_for("the definition dialog", lambda: app.frame(DEFINITION))
        names = [item.get_name() for item in app.descendants(dialog, Atspi.Role.MENU_ITEM)] + \
                [item.get_name() for item in app.descendants(dialog, Atspi.Role.LIST_ITEM)]
        self.assertIn("newname", names)
        app.keys("Escape")
        wait_for("the main window again", app.has_focus)
        app.keys("alt+F4")
        self.assertEqual(app.wait_closed(), 0)
        self.assertEqual(stored_variables(self.config), {"a": "8", "newname": "2"})

    def test_a_burst_of_saves_ends_with_the_last_and_loses_nothing(self):
        app = self.start()
        app.type("mine=1")
        app.keys("Return")
        app.wait_text("1")
        for i in range(40):
            self.cli("n = %d" % i, "v%d = %d" % (i % 5, i))
        self.wait_rows(app, "the last save", n="39", v0="35", v4="39", mine="1")
        self.assert_quiet(app, ["mine=1 → 1"])
        app.type("mine2=2")
        app.keys("Return")
        app.wait_text("2")
        app.keys("alt+F4")
        self.assertEqual(app.wait_closed(), 0)
        stored = stored_variables(self.config)
        self.assertEqual(stored, {"mine": "1", "mine2": "2", "n": "39", "v0": "35", "v1": "36",
                                  "v2": "37", "v3": "38", "v4": "39"})

    def test_a_larger_hive_follows_the_other_program_and_closes_at_once(self):
        # Each merge reads the 2,000 variables again, apart from the window,
        # which goes on calculating and then closes while the other program's
        # last save may still be being read.  (More rows make each Calculate
        # slow under the accessibility bus, not the merge.)
        self.cli(*["v%d = %d" % (i, i) for i in range(2000)])
        app = self.start()
        app.type("mine=1")
        app.keys("Return")
        app.wait_text("1")
        self.cli("v5 = 500")

        def calculated(line, expected):
            app.keys("Escape")
            app.type(line)
            app.keys("Return")
            return wait_for("the input box to show a result",
                            lambda: app.input_text() != line and app.input_text()) == expected
        wait_for("v5 merged", lambda: calculated("v5", "500"))
        self.cli("v6 = 600", "v5 = 501")
        time.sleep(0.2)
        app.keys("alt+F4")
        self.assertEqual(app.wait_closed(), 0)
        stored = stored_variables(self.config)
        self.assertEqual(len(stored), 2001)
        self.assertEqual((stored["v5"], stored["v6"], stored["v7"], stored["mine"]),
                         ("501", "600", "7", "1"))


if __name__ == "__main__":
    main()
