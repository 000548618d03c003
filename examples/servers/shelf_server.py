#!/usr/bin/python3
"""A sample automation server on the session bus: a shelf of books. shelf_server.c is the same in the host's process."""
from bus_objects import Server, failure


class Counted:
    alive = 0

    def __init__(self):
        Counted.alive += 1

    def __del__(self):
        Counted.alive -= 1


class Book(Counted):
    MEMBERS = ['Name', 'Pages']

    def __init__(self, name, pages):
        super().__init__()
        self.Name, self.Pages = name, pages


class Shelf(Counted):
    MEMBERS = ['Item', 'Count', 'Add', 'TakeLast', 'BusyFor', 'Rejections', 'LiveObjects']

    def __init__(self):
        super().__init__()
        self.books = []
        self.busy_for = self.Rejections = 0

    Count = property(lambda self: len(self.books))
    LiveObjects = property(lambda self: Counted.alive)

    def Item(self, index=None):
        # The default member is also tried, without arguments, for every name that the shelf does not know.
        if index is None:
            raise failure('ParameterNotOptional')
        if not 1 <= int(index) <= len(self.books):
            raise failure('Exception', 'Shelf\nThere is no such book')
        return self.books[int(index) - 1]

    def Add(self, title, pages=0):
        self.books.append(Book(str(title), int(pages)))
        return self.books[-1]

    def TakeLast(self, title, pages):
        if not self.books:
            return False
        book = self.books.pop()
        title.value, pages.value = book.Name, book.Pages
        return True

    TakeLast.by_reference = 'title', 'pages'

    def BusyFor(self, calls):
        self.busy_for = int(calls)

    def is_busy(self):
        if self.busy_for <= 0:
            return False
        self.busy_for -= 1
        self.Rejections += 1
        return True

    def load(self, file):
        with open(file, encoding='utf-8', errors='replace') as lines:
            self.books = [Book(line.rstrip('\n'), 0) for line in lines]


if __name__ == '__main__':
    Server('org.varnel.Sample.Shelf', {'{7B1C5E20-3F4A-4D6B-9A10-5E8C2D47F001}': Shelf}).run()
