#!/usr/bin/env python3
"""guides.py's reading of Markdown: which lines are code blocks, which mark
each carries, and the transcript it makes. A block it misses would be one
the suite never checks, so each case names the blocks it must find."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import guides  # noqa: E402


def read(text):
    with tempfile.NamedTemporaryFile('w', suffix='.md', delete=False, encoding='utf-8') as f:
        f.write(text)
    try:
        return guides.blocks(f.name, 'guide.md')
    finally:
        os.unlink(f.name)


class Blocks(unittest.TestCase):
    # (what, Markdown, [(first line, its text, mark kind or None)])
    cases = [
        ('indented after a paragraph', 'Text:\n\n    $ ls\n    a\n\nMore.\n',
         [(3, ['$ ls', 'a'], None)]),
        ('a blank line inside a block keeps it one', 'Text:\n\n    one\n\n    two\n',
         [(3, ['one', '', 'two'], None)]),
        ('a mark line ends one block and marks the next',
         'Text:\n\n    one\n\n<!-- not a command: x -->\n\n    two\n',
         [(3, ['one'], None), (7, ['two'], 'not a command')]),
        ('fenced, with an info string', 'Text:\n<!-- doctest: linux-i686 -->\n```console\n$ ls\n```\n',
         [(4, ['$ ls'], 'doctest')]),
        # a fence indented four columns or more is a line of an indented block
        ('an indented fence is text of an indented block', 'Text:\n\n    ```\n    $ ls\n    ```\n',
         [(3, ['```', '$ ls', '```'], None)]),
        ('a fence in a list item, at its text', '- item:\n\n  ```\n  $ ls\n  ```\n', [(4, ['$ ls'], None)]),
        ('fenced blocks hide what looks indented', '```\n    not a block of its own\n```\n',
         [(2, ['    not a block of its own'], None)]),
        ('in a list item, four past its text',
         '- item,\n\n  <!-- not run here: y -->\n\n      (Get-Item x)\n\n  more of the item\n',
         [(5, ['(Get-Item x)'], 'not run here')]),
        ('in a numbered item', '1. Step:\n\n       cmd one\n       cmd two\n\n   then\n',
         [(3, ['cmd one', 'cmd two'], None)]),
        ('a list item\'s own lines are no block', '- item\n  goes on\n\n  a second paragraph\n', []),
        ('a paragraph\'s indented line is no block', 'Text\n    still text\n', []),
        ('after the list, four columns again', '- item\n\nText:\n\n    cmd\n', [(5, ['cmd'], None)]),
        ('the mark must be the line just before', '<!-- doctest: linux-i686 -->\nText:\n\n    $ ls\n',
         [(4, ['$ ls'], None)]),
        # a tab is indentation to the next multiple of four columns, as Markdown reads it
        ('indented by a tab', 'Text:\n\n\t$ ls\n\t\ta\tb\n', [(3, ['$ ls', '    a\tb'], None)]),
        ('in a numbered item, by tabs', '1.  Step:\n\n\t\tcmd\n', [(3, ['cmd'], None)]),
        ('a fenced block keeps its tabs', '```\n\tlabel 2 3 "a\tb"\n```\n', [(2, ['\tlabel 2 3 "a\tb"'], None)]),
    ]

    def test_cases(self):
        for what, text, expected in self.cases:
            with self.subTest(what, text=text):
                found = [(b.line, b.lines, b.mark[0] if b.mark else None) for b in read(text)]
                self.assertEqual(found, expected)


class Marks(unittest.TestCase):
    # (what, Markdown, the start of each problem)
    cases = [
        ('unmarked', 'Text:\n\n    cmd\n', ['guide.md:3: a code block without a mark']),
        ('not run, no reason', '<!-- not run here: -->\n\n    cmd\n', ['guide.md:3: "not run here" without']),
        ('doctest without a command', '<!-- doctest: linux-i686 -->\n\n    output only\n',
         ['guide.md:3: a doctest block with no "$ " command']),
        ('doctest without a preset', '<!-- doctest: in ship -->\n\n    $ ls\n', ['guide.md:3: doctest names no preset']),
        ('a preset no guides test runs', '<!-- doctest: linux-i868 windows-i686 -->\n\n    $ ls\n',
         ['guide.md:3: doctest names linux-i868, a preset whose guides test']),
        ('output of a command', '<!-- doctest: linux-i686 output of: ls -->\n\n    a\n', []),
        ('marked fine', '<!-- doctest: linux-i686 windows-i686 in ship -->\n\n    $ ls\n', []),
        ('a file outside the scratch directory', '<!-- file: /etc/x -->\n\n    text\n',
         ['guide.md:3: a file needs a name inside']),
        ('a file above it', '<!-- file: a/../../x -->\n\n    text\n', ['guide.md:3: a file needs a name inside']),
        ('one file twice', '<!-- file: a/F.L01 -->\n\n    one\n\n<!-- file: a/F.L01 -->\n\n    two\n',
         ['guide.md:7: the file a/F.L01 is also guide.md:3']),
        ('a file', '<!-- file: a/F.L01 -->\n\n    screenkit 1\n', []),
    ]

    def test_cases(self):
        for what, text, expected in self.cases:
            with self.subTest(what, text=text):
                wrong = guides.problems(read(text))
                self.assertEqual(len(wrong), len(expected), wrong)
                for line, start in zip(wrong, expected):
                    self.assertTrue(line.startswith(start), line)


class Transcript(unittest.TestCase):
    def test_commands_continuations_and_output(self):
        block = read('<!-- doctest: linux-i686 in ship -->\n\n'
                     '    $ exiftool -a \\\n'
                     '               -b x\n'
                     '    out  \n'
                     '\n'
                     '    [1]\n')[0]
        presets, place, command = guides.parse_doctest(block.mark[1])
        self.assertEqual((presets, place, command), (['linux-i686'], 'ship', None))
        self.assertEqual(guides.transcript(block, place, command).split('\n')[1:],
                         ['  $ . "$XFER_GUIDE_PLACE" ship',
                          '  $ exiftool -a \\',
                          '  >            -b x',
                          '  out',
                          '  ',
                          '  [1]',
                          ''])

    def test_output_of(self):
        block = read('<!-- doctest: linux-i686 output of: xferhost --version -->\n\n    xferhost 1\n')[0]
        presets, place, command = guides.parse_doctest(block.mark[1])
        self.assertEqual(guides.transcript(block, place, command).split('\n')[1:],
                         ['  $ . "$XFER_GUIDE_PLACE" source', '  $ xferhost --version', '  xferhost 1', ''])


class Extract(unittest.TestCase):
    def test_a_failed_transcript_of_a_block_since_moved_is_gone(self):
        # cram leaves NAME.t.err of a failed run; when an edit moves the
        # block, no transcript of that name runs again to take it away
        with tempfile.TemporaryDirectory() as out:
            for stale in ('guide_0003.t', 'guide_0003.t.err'):
                open(os.path.join(out, stale), 'w').close()
            guide = os.path.join(out, 'guide.md')
            with open(guide, 'w', encoding='utf-8') as f:
                f.write('Text:\n\nMore:\n\n<!-- doctest: linux-i686 -->\n\n    $ ls\n')
            self.assertEqual(guides.main(['guides.py', 'extract', 'linux-i686', out, guide]), 0)
            self.assertEqual(sorted(n for n in os.listdir(out) if '.t' in n), ['guide_0007.t'])


if __name__ == '__main__':
    unittest.main()
