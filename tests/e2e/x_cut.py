#!/usr/bin/env python3
"""A display server that dies at a chosen moment of a client's start-up, exactly: a proxy in front
of a real X server that passes one client's connection on until the client has made REQUESTS
requests after the connection set-up, then hangs up on it (the next request is never answered).

    x_cut.py SERVER_DISPLAY REQUESTS READY_FD

Listens as a display of its own (the first free number from 50), writes that number and a newline
to READY_FD when it listens, serves one client and ends. The number of requests it passed on is
written to stdout when it hangs up."""
import array
import os
import select
import socket
import struct
import sys


def listen():
    for number in range(50, 200):
        path = f"/tmp/.X11-unix/X{number}"
        if os.path.exists(path) or os.path.exists(f"/tmp/.X{number}-lock"):
            continue
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            sock.bind(path)
        except OSError:
            sock.close()
            continue
        sock.listen(1)
        return number, path, sock
    sys.exit("x_cut.py: no free display number")


def read_exactly(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return data


# With the descriptors that come along (shared memory's, which the GL driver hands the server).
def receive(sock):
    data, fds, _, _ = socket.recv_fds(sock, 65536, 16)
    return data, fds


def send(sock, data, fds):
    sock.sendmsg([data], [(socket.SOL_SOCKET, socket.SCM_RIGHTS, array.array("i", fds))] if fds else [])
    for fd in fds:
        os.close(fd)


def pad(n):
    return (4 - n % 4) % 4


def main():
    server_display, limit, ready_fd = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    number, path, listener = listen()
    try:
        os.write(ready_fd, f"{number}\n".encode())
        os.close(ready_fd)
        client, _ = listener.accept()
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        server.connect(f"/tmp/.X11-unix/X{server_display.lstrip(':').split('.')[0]}")
        # The set-up: the client's request (its auth's lengths say how long), the server's answer
        # (its length in 4-byte units).
        head = read_exactly(client, 12)
        order = "<" if head[0:1] == b"l" else ">"
        name_len, data_len = struct.unpack(order + "HH", head[6:10])
        head += read_exactly(client, name_len + pad(name_len) + data_len + pad(data_len))
        server.sendall(head)
        answer = read_exactly(server, 8)
        (more,) = struct.unpack(order + "H", answer[6:8])
        client.sendall(answer + read_exactly(server, more * 4))
        passed, pending, pending_fds = 0, b"", []
        while passed < limit:
            ready, _, _ = select.select([client, server], [], [])
            if server in ready:
                data, fds = receive(server)
                if not data:
                    break
                send(client, data, fds)
            if client in ready:
                data, fds = receive(client)
                if not data:
                    break
                pending += data
                pending_fds += fds
                # Whole requests only: a length of 0 is BIG-REQUESTS', in the next 4 bytes.
                while passed < limit and len(pending) >= 4:
                    (length,) = struct.unpack(order + "H", pending[2:4])
                    if length == 0:
                        if len(pending) < 8:
                            break
                        (length,) = struct.unpack(order + "I", pending[4:8])
                    if len(pending) < length * 4:
                        break
                    send(server, pending[: length * 4], pending_fds)
                    pending, pending_fds = pending[length * 4 :], []
                    passed += 1
        print(passed, flush=True)
        client.shutdown(socket.SHUT_RDWR)
        client.close()
        server.close()
    finally:
        os.unlink(path)


main()
