"""Large documents through the real program: saves are written off the main
loop, one after another, so other commands are answered meanwhile, the last
of a burst of saves is what stays on disk, and every save is answered with
its own outcome. Run one with
    ONDARO_APP=build/host/ondaro python3 large_saves_test.py LargeSaves.test_name
"""
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import TestDesktop, poll  # noqa: E402
from webdriver import WebDriverSession  # noqa: E402

APP = os.environ.get("ONDARO_APP", os.path.join(os.getcwd(), "ondaro"))

# Posts several bridge messages (texts) at once from the page and reports
# each answer, in the order the answers arrived.
POST_ALL = """
const [texts, done] = [arguments[0], arguments[arguments.length - 1]];
const handler = window.webkit.messageHandlers[window.__ondaroShell.handler];
const answers = [];
Promise.all(texts.map((text, i) => handler.postMessage(text).then(
    (reply) => answers.push({ i, ok: JSON.parse(reply) }),
    (error) => answers.push({ i, error: error.message }))))
  .then(() => done(answers), (e) => done(String(e)));
"""


def task(i, title):
    return {"id": f"task-{i}", "title": title, "categoryId": None, "status": "completed",
            "initialDelayMinutes": 25, "createdAt": 1_765_000_000_000 + i, "events": [{"type": "created", "timestamp": 0}],
            "notes": "x" * 200}


def document(tasks, title):
    return {"version": 1, "activeTaskId": None, "categories": [], "tasks": [task(i, title) for i in range(tasks)]}


def save_text(doc):
    return json.dumps({"command": "save_data", "args": {"data": doc}})


class LargeSaves(unittest.TestCase):
    def setUp(self):
        self.desk = TestDesktop().start()
        self.addCleanup(self.desk.stop)
        self.main_file = os.path.join(self.desk.appdata, "Ondaro", "ondaro-data.json")
        self.session = WebDriverSession(self.desk, APP)
        self.addCleanup(self.session.close)
        poll(lambda: self.session.execute("return !!window.__ondaroShell"), what="the page")

    def post_all(self, texts):
        answers = self.session.execute_async(POST_ALL, texts, timeout=120)
        self.assertIsInstance(answers, list, answers)
        return answers

    def stored(self):
        with open(self.main_file, encoding="utf-8") as f:
            return json.load(f)

    def test_a_burst_of_large_saves_leaves_the_last_and_refuses_only_the_unusable_one(self):
        bad = {"version": 1, "tasks": "not a list", "pad": "y" * 400_000}
        texts = [save_text(document(2000, "first")), save_text(bad), save_text(document(2000, "second")),
                 save_text(document(3, "small and last"))]
        answers = {a["i"]: a for a in self.post_all(texts)}
        self.assertEqual(answers[0], {"i": 0, "ok": None})
        self.assertIn("data is not a usable document", answers[1].get("error", ""))
        self.assertEqual(answers[2], {"i": 2, "ok": None})
        self.assertEqual(answers[3], {"i": 3, "ok": None})
        stored = self.stored()
        self.assertEqual([t["title"] for t in stored["tasks"]], ["small and last"] * 3)

    def test_other_commands_are_answered_while_a_large_save_is_written(self):
        answers = self.post_all([save_text(document(10_000, "large")),
                                 json.dumps({"command": "get_data_path", "args": {}})])
        self.assertEqual([a["i"] for a in answers], [1, 0], "the path comes back before the save is done")
        self.assertEqual(answers[0]["ok"], self.main_file)
        self.assertEqual(answers[1]["ok"], None)
        self.assertEqual(len(self.stored()["tasks"]), 10_000)

    def test_large_messages_that_are_not_usable_saves_get_their_usual_answers(self):
        pad = "z" * 400_000
        answers = {a["i"]: a for a in self.post_all([
            json.dumps({"command": "get_data_path", "args": {"pad": pad}}),
            json.dumps({"command": "save_data", "args": {"pad": pad}}),
            '{"command": "save_data", "args": {"data": ' + '[' * 200 + ']' * 200 + ', "pad": "' + pad + '"}}',
            '{"command": "save_data", "args": {"data": "' + pad,
        ])}
        self.assertEqual(answers[0]["ok"], self.main_file)
        self.assertEqual(answers[1].get("error"), 'save_data: missing argument "data"')
        self.assertIn("error", answers[2])
        self.assertIn("error", answers[3])
        self.assertFalse(os.path.exists(self.main_file), "nothing was saved")

    def test_a_document_sent_in_parts_is_saved_whole_and_a_whole_save_between_parts_wins(self):
        def parts(save, text, count):
            size = -(-len(text) // count)
            return [json.dumps({"savePart": {"save": save, "index": i, "count": count},
                                "text": text[i * size:(i + 1) * size]}) for i in range(count)]

        first = parts(1, json.dumps(document(500, "in parts")), 4)
        answers = {a["i"]: a for a in self.post_all(first)}
        self.assertEqual([answers[i] for i in range(3)], [{"i": i, "ok": None} for i in range(3)])
        # The last part's answer numbers the document the host now keeps.
        self.assertIsInstance(answers[3].get("ok", {}).get("base"), int, answers[3])
        self.assertEqual({t["title"] for t in self.stored()["tasks"]}, {"in parts"})

        unfinished = parts(2, json.dumps(document(500, "unfinished")), 3)
        answers = {a["i"]: a for a in self.post_all([unfinished[0], unfinished[1], save_text(document(2, "whole")),
                                                     unfinished[2]])}
        self.assertEqual(answers[2], {"i": 2, "ok": None})
        self.assertEqual(answers[3].get("error"), "save part 2 of save 2 arrived out of order")
        self.assertEqual([t["title"] for t in self.stored()["tasks"]], ["whole", "whole"])

        broken = parts(3, json.dumps(document(50, "broken"))[:-1], 2)
        answers = {a["i"]: a for a in self.post_all(broken)}
        self.assertEqual(answers[1].get("error"), "bridge message is not valid JSON")
        self.assertEqual([t["title"] for t in self.stored()["tasks"]], ["whole", "whole"])

    def test_the_page_saves_a_large_document_and_its_last_change_wins(self):
        # Through the page's own bridge: large saves are written in slices
        # and sent in parts, and a newer save overtakes one still on its way.
        result = self.session.execute_async("""
            const done = arguments[arguments.length - 1];
            const doc = arguments[0];
            const saves = [1, 2, 3].map((n) => window.ondaro.saveData({ ...doc, tasks: doc.tasks.map((t) => ({ ...t, title: 'round ' + n })) }));
            Promise.all(saves).then((r) => done({ ok: r }), (e) => done({ error: String(e) }));
        """, document(3000, "page"), timeout=120)
        self.assertEqual(result, {"ok": [None, None, None]})
        stored = self.stored()
        self.assertEqual(len(stored["tasks"]), 3000)
        self.assertEqual({t["title"] for t in stored["tasks"]}, {"round 3"})


if __name__ == "__main__":
    unittest.main()
