#!/usr/bin/env python3
"""The guides as transcripts: every code block of a guide carries a mark on
the line before it, and the blocks marked to run become cram tests.

The marks, one HTML comment line each (invisible when the guide is read):

  <!-- doctest: PRESET... [in PLACE] [output of: COMMAND] -->
      the block is a transcript: "$ command" lines ("\\" at a line's end
      goes on on the next line), each followed by the output the command
      prints, standard error included; "[N]" after the output is a non-zero
      exit status; a line ending in " (re)" or " (glob)" is a pattern for
      what varies. It runs on each PRESET named, in a scratch directory
      laid out as PLACE (tests/guide_place.sh; "source" by default).
      With "output of:" the block is only output, COMMAND's, where the
      prose around it says how to get it (an interactive run, say).
  <!-- not run here: REASON -->
      a command that cannot run on this project's machines, and why.
  <!-- not a command: WHAT -->
      a block that is no command: a drawing, a message's form.
  <!-- file: NAME -->
      the block is a file, such as a screen file, which every transcript
      finds in its scratch directory as NAME (a relative path).

  guides.py check GUIDE...                  every block marked, or name those that are not
  guides.py extract PRESET OUTDIR GUIDE...  write OUTDIR/<guide>_<line>.t for PRESET's blocks
"""

import os
import re
import shutil
import sys

# The presets whose guides test runs the transcripts (tests/CMakeLists.txt).
PRESETS = ('linux-i686', 'windows-i686')

MARK = re.compile(r'^\s*<!--\s*(doctest|not run here|not a command|file):\s*(.*?)\s*-->\s*$')
FENCE = re.compile(r'^(\s*)(```+|~~~+)(.*)$')
LIST_ITEM = re.compile(r'^(\s*)([-*+]|\d+[.)])\s+')


class Block:
    def __init__(self, guide, line, lines, mark):
        self.guide = guide
        self.line = line        # 1-based line of the block's first line
        self.lines = lines      # the block's text, its indentation taken off
        self.mark = mark        # (kind, argument) or None

    def where(self):
        return '%s:%d' % (self.guide, self.line)


def mark_before(text, index):
    """The mark on the nearest non-blank line before line index, if it is one."""
    i = index - 1
    while i >= 0 and not text[i].strip():
        i -= 1
    if i < 0:
        return None
    found = MARK.match(text[i])
    return (found.group(1), found.group(2)) if found else None


def leading_tabs_expanded(line):
    """The line with the tabs of its indentation as spaces, to the next
    multiple of four columns: Markdown's reading of an indented block."""
    text = line.lstrip(' \t')
    return line[:len(line) - len(text)].expandtabs(4) + text


def blocks(path, name):
    """The code blocks of a Markdown file: fenced ones, and indented ones
    (four columns past the paragraph or list item they sit in)."""
    with open(path, encoding='utf-8') as f:
        raw = f.read().split('\n')
    text = [leading_tabs_expanded(l) for l in raw]
    found = []
    container = 0   # the column a list item's text starts at, 0 outside lists
    previous_blank = True
    i = 0
    while i < len(text):
        line = text[i]
        fence = FENCE.match(line)
        if fence and len(fence.group(1)) < container + 4:   # deeper, it is an indented block's text
            closing = re.compile(r'^\s*' + re.escape(fence.group(2)[0]) + '{%d,}\\s*$' % len(fence.group(2)))
            j = i + 1
            while j < len(text) and not closing.match(text[j]):
                j += 1
            indent = len(fence.group(1))
            # a fenced block's text is as written, its tabs included
            body = [l[indent:] if l[:indent].strip() == '' else l.lstrip() for l in raw[i + 1:j]]
            found.append(Block(name, i + 2, body, mark_before(text, i)))
            i = j + 1
            previous_blank = False
            continue
        if not line.strip():
            previous_blank = True
            i += 1
            continue
        indent = len(line) - len(line.lstrip())
        if previous_blank and indent >= container + 4:
            j = i
            while j < len(text) and (not text[j].strip() or
                                      len(text[j]) - len(text[j].lstrip()) >= container + 4):
                j += 1
            while not text[j - 1].strip():
                j -= 1
            body = [l[container + 4:] for l in text[i:j]]
            found.append(Block(name, i + 1, body, mark_before(text, i)))
            i = j
            previous_blank = False
            continue
        item = LIST_ITEM.match(line)
        if item:
            container = len(item.group(0))
        elif indent < container and previous_blank:
            container = 0 if indent == 0 else container
        if indent == 0 and not item:
            container = 0
        previous_blank = False
        i += 1
    return found


def all_blocks(paths):
    result = []
    for path in paths:
        result += blocks(path, path_name(path))
    return result


def path_name(path):
    """The guide's name as the reader knows it: README.md, docs/integrators.md."""
    parent = os.path.basename(os.path.dirname(os.path.abspath(path)))
    return os.path.basename(path) if parent != 'docs' else 'docs/' + os.path.basename(path)


def parse_doctest(argument):
    """PRESET... [in PLACE] [output of: COMMAND] -> (presets, place, command or None)"""
    argument, _, command = argument.partition('output of:')
    command = command.strip() or None
    words = argument.split()
    place = 'source'
    if 'in' in words:
        at = words.index('in')
        if at + 2 != len(words):
            raise ValueError('"in" takes one place, at the end: %r' % argument)
        place = words[at + 1]
        words = words[:at]
    if not words:
        raise ValueError('doctest names no preset')
    for word in words:
        if word not in PRESETS:
            raise ValueError('doctest names %s, a preset whose guides test does not run (%s do)'
                             % (word, ' and '.join(PRESETS)))
    return words, place, command


def problems(block_list):
    """What is wrong with the marks: unmarked blocks, marks without reason,
    transcripts without a command."""
    wrong = []
    names = {}      # file name: the block that is that file
    for block in block_list:
        if block.mark is None:
            wrong.append('%s: a code block without a mark: run it (<!-- doctest: PRESET -->) '
                         'or say why not (<!-- not run here: REASON -->, <!-- not a command: WHAT -->)'
                         % block.where())
            continue
        kind, argument = block.mark
        if kind == 'doctest':
            try:
                command = parse_doctest(argument)[2]
            except ValueError as error:
                wrong.append('%s: %s' % (block.where(), error))
                continue
            if not command and not any(l.startswith('$ ') for l in block.lines):
                wrong.append('%s: a doctest block with no "$ " command line and no "output of:"' % block.where())
        elif kind == 'file':
            if not argument or os.path.isabs(argument) or '..' in argument.split('/'):
                wrong.append('%s: a file needs a name inside the scratch directory, not %r' % (block.where(), argument))
            elif argument in names:
                wrong.append('%s: the file %s is also %s' % (block.where(), argument, names[argument]))
            names[argument] = block.where()
        elif not argument:
            wrong.append('%s: "%s" without its reason' % (block.where(), kind))
    return wrong


def transcript(block, place, command):
    """The block as a cram test: two columns of indentation, "\\" lines
    continued with "> ", a first hidden command that lays out the scratch
    directory."""
    out = ['Made from %s by tests/guides.py: edit the guide, not this file.\n' % block.where(),
           '  $ . "$XFER_GUIDE_PLACE" %s\n' % place]
    if command:
        out.append('  $ %s\n' % command)
    continued = False
    for line in block.lines:
        if continued:
            out.append('  > ' + line + '\n')
        elif line.startswith('$ '):
            out.append('  ' + line + '\n')
        else:
            out.append(('  ' + line).rstrip() + '\n' if line.strip() else '  \n')
        continued = (continued or line.startswith('$ ')) and line.endswith('\\')
    return ''.join(out)


def main(argv):
    if len(argv) >= 2 and argv[1] == 'check':
        wrong = problems(all_blocks(argv[2:]))
        for line in wrong:
            print(line)
        return 1 if wrong else 0
    if len(argv) >= 4 and argv[1] == 'extract':
        preset, outdir, guides = argv[2], argv[3], argv[4:]
        block_list = all_blocks(guides)
        wrong = problems(block_list)
        if wrong:
            print('\n'.join(wrong))
            return 1
        os.makedirs(outdir, exist_ok=True)
        for old in os.listdir(outdir):
            if old.endswith('.t') or old.endswith('.t.err'):   # an earlier run's, of blocks maybe since moved
                os.remove(os.path.join(outdir, old))
        files = os.path.join(outdir, 'files')
        if os.path.isdir(files):
            shutil.rmtree(files)
        os.makedirs(files)
        written = 0
        for block in block_list:
            if block.mark[0] == 'file':
                path = os.path.join(files, block.mark[1])
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, 'w', encoding='utf-8') as f:
                    f.write('\n'.join(block.lines) + '\n')
            if block.mark[0] != 'doctest':
                continue
            presets, place, command = parse_doctest(block.mark[1])
            if preset not in presets:
                continue
            name = '%s_%04d.t' % (block.guide.replace('/', '_').replace('.md', ''), block.line)
            with open(os.path.join(outdir, name), 'w', encoding='utf-8') as f:
                f.write(transcript(block, place, command))
            written += 1
        print('%d transcripts for %s in %s' % (written, preset, outdir))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv))
