#!/usr/bin/python3
"""The tests' cut connection: a TCP proxy on 127.0.0.1 that forwards to a server and drops any
connection once the server has sent more than --limit bytes through it (a fetch cut off in the
middle). Prints "ready PORT" once it listens; runs until its input closes."""
import argparse
import asyncio
import sys


async def pipe(reader, writer, count, limit, other):
    try:
        while True:
            data = await reader.read(4096)
            if not data:
                break
            if count is not None:
                count[0] += len(data)
                if count[0] > limit:
                    other.transport.abort()
                    writer.transport.abort()
                    return
            writer.write(data)
            await writer.drain()
    except (ConnectionError, OSError):
        pass
    finally:
        writer.close()


async def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--target", type=int, required=True)
    p.add_argument("--limit", type=int, required=True)
    a = p.parse_args()

    async def handle(client_reader, client_writer):
        server_reader, server_writer = await asyncio.open_connection("127.0.0.1", a.target)
        count = [0]
        await asyncio.gather(pipe(client_reader, server_writer, None, 0, client_writer),
                             pipe(server_reader, client_writer, count, a.limit, server_writer))

    server = await asyncio.start_server(handle, "127.0.0.1", a.port)
    print("ready", a.port, flush=True)
    loop = asyncio.get_running_loop()
    await loop.run_in_executor(None, sys.stdin.read)
    server.close()


if __name__ == "__main__":
    asyncio.run(main())
